#include "cli/lossless_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "cli/jpeg_metadata.h"
#include "cli/status_text.h"
#include "imaging/decoders/exif_orientation.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/io/native_path.h"
#include "imaging/jpeg/jpeg_lossless.h"

namespace vorlux::cli {
namespace {

// An Exif segment holding nothing but `orientation`: a big-endian TIFF
// header and one directory with one SHORT entry.
std::vector<uint8_t> orientationOnlyExif(int orientation) {
  return {'E', 'x', 'i', 'f',  0,    0, 'M', 'M', 0, 42, 0, 0, 0,
          8,   0,   1,   0x01, 0x12, 0, 3,   0,   0, 0,  1, 0, uint8_t(orientation),
          0,   0,   0,   0,    0,    0};
}

// The orientation of the source's first Exif segment that states one.
int sourceOrientation(std::span<const uint8_t> jpeg) {
  constexpr std::string_view kExifId("Exif\0\0", 6);
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
  for (size_t pos = 2; pos + 4 <= jpeg.size();) {
    if (jpeg[pos] != 0xFF) return 1;
    const uint8_t marker = jpeg[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // scan or end: no more headers
    const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    if (length < 2 || pos + 2 + length > jpeg.size()) return 1;
    const uint8_t* payload = jpeg.data() + pos + 4;
    if (marker == 0xE1 && length - 2 >= kExifId.size() &&
        std::string_view(reinterpret_cast<const char*>(payload), kExifId.size()) == kExifId) {
      const int orientation = exifOrientation(payload, length - 2);
      if (orientation != 1) return orientation;
    }
    pos += 2 + length;
  }
  return 1;
}

}  // namespace

ConvertedPicture convertLosslessly(std::span<const uint8_t> source,
                                   const ConversionSettings& settings) {
  ConvertedPicture result;
  result.lossless = true;
  std::vector<uint8_t> jpeg;
  if (Status s = optimiseJpegLosslessly(source, jpeg).status; s != Status::Ok) {
    result.status = s;
    // The kind comes from the frame header, as an ordinary decode names it.
    result.problem = s == Status::Unsupported ? describe(s, readPictureInfo(source).unsupportedKind)
                                              : describe(s);
    return result;
  }
  CarriedMetadata metadata;
  if (settings.keepMetadata) {
    metadata = readCarriedMetadata(source, false);
  } else if (const int orientation = sourceOrientation(source); orientation != 1) {
    metadata.segments.push_back(orientationOnlyExif(orientation));
  }
  result.bytes = metadata.empty() ? std::move(jpeg) : withMetadata(jpeg, metadata);
  if (result.bytes.size() >= source.size()) {
    result.bytes.assign(source.begin(), source.end());
    result.keptSource = true;
  }
  return result;
}

bool looksLikeJpeg(const QString& path) {
  // Non-blocking: a pipe with a picture's name must not hold the walk up.
  const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st {};
  unsigned char start[3] = {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t n = regular ? ::read(fd, start, sizeof start) : 0;
  ::close(fd);
  return !regular || n < 3 || (start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF);
}

QString keepJpegInputsOnly(BatchPlan& plan, const QStringList& namedInputs) {
  for (const QString& input : namedInputs) {
    struct stat st {};
    const bool folder = ::stat(nativePath(input).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!folder && !looksLikeJpeg(input))
      return QStringLiteral("--lossless takes JPEG files only; \"%1\" is not one").arg(input);
  }
  std::erase_if(plan.items, [&](const BatchItem& item) {
    if (!item.problem.isEmpty() || looksLikeJpeg(item.input)) return false;
    plan.skipped.push_back(
        {item.input, QStringLiteral("no JPEG, and --lossless takes only those")});
    return true;
  });
  return {};
}

}  // namespace vorlux::cli
