#include "bmp_header.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "imaging/limits.h"
#include "qt_image_decoding.h"

namespace vorlux {

DecodedPicture decodeBmp(std::span<const uint8_t> data) {
  const std::optional<BmpHeader> header = parseBmpHeader(data);
  if (!header) return refusedPicture(Status::Damaged);
  const BmpHeader& h = *header;
  if (!withinLimits(h.width, h.height)) return refusedPicture(Status::TooLarge);

  switch (h.compression) {
    case BmpHeader::Rle8:
    case BmpHeader::Rle4:
      return decodeBmpRunLength(data, h);
    case BmpHeader::Rgb:
    case BmpHeader::BitFields:
    case BmpHeader::AlphaBitFields:
      break;
    default:
      return refusedPicture(Status::Unsupported);  // embedded JPEG or PNG
  }
  if (h.bits == 16 || h.bits == 32) return decodeBmpBitFields(data, h);
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24)
    return refusedPicture(Status::Damaged);
  // Qt fills missing rows silently; a short file is damaged.
  if (h.pixelOffset > data.size() ||
      uint64_t(data.size() - h.pixelOffset) < uint64_t(h.stride()) * uint64_t(h.height))
    return refusedPicture(Status::Damaged);
  return decodeWithQt(data, "bmp", h.width, h.height, h.bits);
}

}  // namespace vorlux
