#include <cstring>

#include "bmp_header.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "imaging/limits.h"
#include "qt_image_decoding.h"

namespace vorlux {
namespace {

// 24-bit rows are the bitmap's own layout (B,G,R, padded to 4 bytes), so
// they are copied straight, without Qt's 32-bit picture in between: a big
// BMP then needs its file and one bitmap in memory, not three pictures.
Result<DecodedPicture> copyBmpRows(std::span<const uint8_t> data, const BmpHeader& h) {
  DecodedPicture out;
  out.sourceBitsPerPixel = 24;
  if (Status s = allocatePicture(h.width, h.height, out); s != Status::Ok) return refusedPicture(s);
  const size_t rowBytes = size_t(h.width) * 3;
  const size_t padding = size_t(out.bitmap.stride()) - rowBytes;
  for (int64_t row = 0; row < h.height; ++row) {
    const uint8_t* src = data.data() + h.pixelOffset + row * h.stride();
    uint8_t* dst = out.bitmap.row(int(h.topDown ? row : h.height - 1 - row));
    std::memcpy(dst, src, rowBytes);
    std::memset(dst + rowBytes, 0, padding);
  }
  return success(std::move(out));
}

// A JPEG or PNG file in place of the pixels, top row first as such files are.
Result<DecodedPicture> decodeEmbedded(std::span<const uint8_t> data, const BmpHeader& h,
                                      PictureFormat format) {
  if (h.pixelOffset >= data.size()) return refusedPicture(Status::Damaged);
  const std::span<const uint8_t> inner = data.subspan(h.pixelOffset);
  if (detectFormat(inner) != format) return refusedPicture(Status::Damaged);
  Result<DecodedPicture> out = format == PictureFormat::Jpeg ? decodeJpeg(inner) : decodePng(inner);
  if (out.ok() && (out.value.bitmap.width() != h.width || out.value.bitmap.height() != h.height))
    return refusedPicture(Status::Damaged);
  return out;
}

}  // namespace

Result<DecodedPicture> decodeBmp(std::span<const uint8_t> data) {
  const std::optional<BmpHeader> header = parseBmpHeader(data);
  if (!header) return refusedPicture(Status::Damaged);
  const BmpHeader& h = *header;
  if (!withinLimits(h.width, h.height)) return refusedPicture(Status::TooLarge);

  if (h.os2v2 && h.compression == BmpHeader::BitFields)
    return unsupportedPicture("Huffman-coded BMP");
  if (h.os2v2 && h.compression == BmpHeader::Jpeg)
    return unsupportedPicture("BMP with 24-bit runs");
  switch (h.compression) {
    case BmpHeader::Rle8:
    case BmpHeader::Rle4:
      return decodeBmpRunLength(data, h);
    case BmpHeader::Rgb:
    case BmpHeader::BitFields:
    case BmpHeader::AlphaBitFields:
      break;
    case BmpHeader::Jpeg:
      return decodeEmbedded(data, h, PictureFormat::Jpeg);
    case BmpHeader::Png:
      return decodeEmbedded(data, h, PictureFormat::Png);
    default:
      return refusedPicture(Status::Damaged);
  }
  if (h.bits == 64) return unsupportedPicture("64-bit BMP");
  if (h.bits == 16 || h.bits == 32) return decodeBmpBitFields(data, h);
  if (h.bits >= 1 && h.bits <= 8 && 8 % h.bits == 0) return decodeBmpIndexed(data, h);
  if (h.bits != 24) return refusedPicture(Status::Damaged);
  // Qt fills missing rows silently; a short file is damaged.
  if (!h.holdsAllRows(data)) return refusedPicture(Status::Damaged);
  if (h.compression == BmpHeader::Rgb) return copyBmpRows(data, h);
  // What is left for Qt: 24-bit pictures with bit fields.
  return decodeWithQt(data, "bmp", h.width, h.height, h.bits);
}

}  // namespace vorlux
