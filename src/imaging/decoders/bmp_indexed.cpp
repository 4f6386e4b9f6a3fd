/*
 * Expands packed palette indices into B,G,R pixels. The palette and the stored rows are checked
 * before anything is allocated, so the pixel loop needs no bounds checks. The depth must divide 8,
 * which decodeBmp ensures before calling.
 */
#include "bmp_header.h"
#include "decoder_support.h"

namespace vorlux {

Result<DecodedPicture> decodeBmpIndexed(std::span<const uint8_t> data, const BmpHeader& h) {
  if (h.compression != BmpHeader::Rgb) return refusedPicture(Status::Damaged);
  BmpPalette palette;
  if (!readBmpPalette(data, h, palette)) return refusedPicture(Status::Damaged);
  if (!h.holdsAllRows(data)) return refusedPicture(Status::Damaged);

  DecodedPicture out;
  out.sourceBitsPerPixel = h.bits;
  if (Status s = allocatePicture(h.width, h.height, out); s != Status::Ok) return refusedPicture(s);
  // Pixels are packed from the high bits of each byte down.
  const int bits = h.bits, perByte = 8 / bits, mask = (1 << bits) - 1;
  for (int64_t row = 0; row < h.height; ++row) {
    const uint8_t* src = data.data() + h.pixelOffset + row * h.stride();
    uint8_t* dst = out.bitmap.row(int(h.topDown ? row : h.height - 1 - row));
    for (int64_t x = 0; x < h.width; ++x) {
      // At 4 bits, x = 0 shifts by 4 and x = 1 by 0; the mask keeps the index below 256, the
      // palette's size.
      const int shift = 8 - bits * int(x % perByte + 1);
      const BmpColour c = palette[(src[x / perByte] >> shift) & mask];
      putRgb(dst + 3 * x, c.r, c.g, c.b);
    }
  }
  return success(std::move(out));
}

}  // namespace vorlux
