/*
 * Recognises a picture's format from its bytes and hands the data to the matching decoder.
 * detectFormat makes that choice both for full decoding and for reading the picture's properties,
 * so the two agree on what a file is. Files over the size cap are turned away before detection on
 * either path, and the decoders run inside atCoreBoundary. For properties alone, a JPEG needs just
 * its header, while the other formats are decoded in full and their pixels discarded.
 */
#include "picture_decoder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "imaging/core_boundary.h"
#include "imaging/decoders/byte_reader.h"
#include "imaging/decoders/decoder_support.h"
#include "imaging/decoders/format_decoders.h"
#include "imaging/decoders/pcx_header.h"
#include "imaging/decoders/tga_header.h"
#include "imaging/limits.h"

namespace vorlux {

namespace {

// The size is compared first, so data shorter than the prefix is simply no match and std::equal
// never reads past its end.
bool startsWith(std::span<const uint8_t> data, std::span<const uint8_t> prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// Two letters are weak evidence, so the header size, plane count and bit depth must agree as well.
// The first 26 bytes are the 14-byte file header and the smallest, 12-byte info header.
bool looksLikeBmp(std::span<const uint8_t> data) {
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t infoSize = readU32le(data, 14);
  switch (infoSize) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      return false;
  }
  const bool os2 = infoSize == 12;
  // The 12-byte header stores width and height in 16 bits each, so its planes and depth sit at 22
  // and 24; in the longer ones they are at 26 and 28, which takes 30 bytes to read.
  if (!os2 && data.size() < 30) return false;
  const uint16_t planes = os2 ? readU16le(data, 22) : readU16le(data, 26);
  const uint16_t bits = os2 ? readU16le(data, 24) : readU16le(data, 28);
  // 0 for embedded JPEG or PNG data; 2 from Windows CE; 64 from newer Windows.
  const bool knownBits = bits == 0 || bits == 1 || bits == 2 || bits == 4 || bits == 8 ||
                         bits == 16 || bits == 24 || bits == 32 || bits == 64;
  return planes == 1 && knownBits;
}

bool looksLikeSoftimagePic(std::span<const uint8_t> data) {
  static constexpr std::array<uint8_t, 4> magic{0x53, 0x80, 0xF6, 0x34};
  static constexpr std::array<uint8_t, 4> id{'P', 'I', 'C', 'T'};
  // The length test guards the comparison at offset 88, and the second tag backs up the four-byte
  // magic.
  return data.size() >= 104 && startsWith(data, magic) &&
         std::equal(id.begin(), id.end(), data.begin() + 88);
}

}  // namespace

PictureFormat detectFormat(std::span<const uint8_t> data) {
  static constexpr std::array<uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
  static constexpr std::array<uint8_t, 8> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 42 marks classic TIFF and 43 BigTIFF, each in either byte order; all four go to the same
  // decoder.
  static constexpr std::array<uint8_t, 4> tiffLittle{'I', 'I', 42, 0};
  static constexpr std::array<uint8_t, 4> tiffBig{'M', 'M', 0, 42};
  static constexpr std::array<uint8_t, 4> bigTiffLittle{'I', 'I', 43, 0};
  static constexpr std::array<uint8_t, 4> bigTiffBig{'M', 'M', 0, 43};

  // Order matters: fixed signatures are tried before formats known just by plausible header
  // fields, which could match another format's bytes by chance.
  if (startsWith(data, jpeg)) return PictureFormat::Jpeg;
  if (startsWith(data, png)) return PictureFormat::Png;
  if (looksLikeBmp(data)) return PictureFormat::Bmp;
  if (startsWith(data, tiffLittle) || startsWith(data, tiffBig) ||
      startsWith(data, bigTiffLittle) || startsWith(data, bigTiffBig))
    return PictureFormat::Tiff;
  if (looksLikeSoftimagePic(data)) return PictureFormat::SoftimagePic;
  // The parsed header serves as a yes or no here; decodePcx parses it again for itself.
  if (parsePcxHeader(data)) return PictureFormat::Pcx;
  // No magic number: only a header whose fields all agree counts, and only
  // after every other format has had its say.
  if (parseTgaHeader(data)) return PictureFormat::Tga;
  return PictureFormat::Unknown;
}

namespace {

Result<DecodedPicture> decodeByFormat(std::span<const uint8_t> data) {
  if (int64_t(data.size()) > kMaxFileBytes) return refusedPicture(Status::TooLarge);
  switch (detectFormat(data)) {
    case PictureFormat::Jpeg:
      return decodeJpeg(data);
    case PictureFormat::Bmp:
      return decodeBmp(data);
    case PictureFormat::Png:
      return decodePng(data);
    case PictureFormat::Tiff:
      return decodeTiff(data);
    case PictureFormat::Tga:
      return decodeTga(data);
    case PictureFormat::Pcx:
      return decodePcx(data);
    case PictureFormat::SoftimagePic:
      return decodeSoftimagePic(data);
    case PictureFormat::Unknown:
      break;
  }
  // Reached through the Unknown case, when no format claimed the data.
  return refusedPicture(Status::UnknownFormat);
}

}  // namespace

Result<DecodedPicture> decodePicture(std::span<const uint8_t> data) {
  return atCoreBoundary([&] { return decodeByFormat(data); });
}

Result<PictureInfo> readPictureInfo(std::span<const uint8_t> data) {
  // Checked here too, because the JPEG path below does not pass through decodeByFormat.
  if (int64_t(data.size()) > kMaxFileBytes) return Result<PictureInfo>::failed(Status::TooLarge);
  if (detectFormat(data) == PictureFormat::Jpeg)
    return atCoreBoundary([&] { return readJpegInfo(data); });
  // Costs the time and memory of a full decode, and fails wherever decoding would, even on damage
  // far into the pixels.
  Result<DecodedPicture> picture = decodePicture(data);
  // The message travels with the status, so an Unsupported refusal still names what was not read.
  if (!picture.ok()) return Result<PictureInfo>::failed(picture.status, std::move(picture.message));
  return success(PictureInfo{picture.value.bitmap.width(), picture.value.bitmap.height(),
                             picture.value.sourceBitsPerPixel});
}

}  // namespace vorlux
