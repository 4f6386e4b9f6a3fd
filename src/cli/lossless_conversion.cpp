/*
 * Rewrites a JPEG's own coefficients into a smaller file and keeps other pictures out of such a
 * run. A conversion goes from the rewrite to the metadata to a size check, and the source's bytes
 * win unless the finished result is smaller. The input checks open each file and judge it by its
 * first three bytes, not by its name. Named files are checked before the plan is touched, then the
 * plan's items are sorted into kept and skipped.
 */
#include "cli/lossless_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "cli/folder_walk.h"
#include "cli/jpeg_metadata.h"
#include "cli/status_text.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/io/native_path.h"
#include "imaging/jpeg/jpeg_lossless.h"

namespace vorlux::cli {
namespace {

// An Exif segment holding nothing but `orientation`: a big-endian TIFF
// header and one directory with one SHORT entry.
std::vector<uint8_t> orientationOnlyExif(int orientation) {
  // The orientation goes into a single byte, so it must fit in 0 to 255; Exif itself uses 1 to 8.
  return {'E', 'x', 'i', 'f',  0,    0, 'M', 'M', 0, 42, 0, 0, 0,
          8,   0,   1,   0x01, 0x12, 0, 3,   0,   0, 0,  1, 0, uint8_t(orientation),
          0,   0,   0,   0,    0,    0};
}

}  // namespace

ConvertedPicture convertLosslessly(const ImagingContext& context, std::span<const uint8_t> source,
                                   const ConversionSettings& settings) {
  ConvertedPicture result;
  result.lossless = true;
  std::vector<uint8_t> jpeg;
  if (const Result<LosslessRewrite> rewrite = optimiseJpegLosslessly(context, source, jpeg);
      !rewrite.ok()) {
    result.status = rewrite.status;
    result.problem = describe(rewrite.status, rewrite.message);
    return result;
  }
  CarriedMetadata metadata;
  if (settings.keepMetadata) {
    metadata = readCarriedMetadata(source, false);
  } else if (const int orientation = storedOrientation(source); orientation != 1) {
    // Orientation 1 means upright, which a file without Exif gets anyway, so only other values
    // cost a segment.
    metadata.segments.push_back(orientationOnlyExif(orientation));
  }
  result.bytes = metadata.empty() ? std::move(jpeg) : withMetadata(jpeg, metadata);
  // Compared after the metadata went in, so its bytes count too. A tie keeps the source: 50000
  // bytes against 50000 gains nothing.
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
  // The order matters: a failed read gives -1, which must not reach size_t(n). detectFormat
  // therefore sees exactly three bytes.
  return !regular || n < 3 || detectFormat({start, size_t(n)}) == PictureFormat::Jpeg;
}

QString notJpegError(const QString& input) {
  return QStringLiteral("--lossless takes JPEG files only; \"%1\" is not one").arg(input);
}

QString keepJpegInputsOnly(BatchPlan& plan, const QStringList& namedInputs) {
  for (const QString& input : namedInputs) {
    if (!isFolder(input) && !looksLikeJpeg(input)) return notJpegError(input);
  }
  // The predicate also records what it removes, since the item's path is gone after the erase.
  // Items that already have a problem stay in the plan with it.
  std::erase_if(plan.items, [&](const BatchItem& item) {
    if (!item.problem.isEmpty() || looksLikeJpeg(item.input)) return false;
    plan.skipped.push_back(
        {item.input, QStringLiteral("no JPEG, and --lossless takes only those")});
    return true;
  });
  return {};
}

}  // namespace vorlux::cli
