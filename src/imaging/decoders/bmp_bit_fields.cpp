/*
 * Decodes BMP pixels whose channels are given by bit masks. The masks and the stored rows are
 * checked before the bitmap is allocated; then each pixel is assembled low byte first, split by
 * its Channel objects and composed over white. Without an alpha mask every pixel is opaque.
 */
#include <bit>

#include "bmp_header.h"
#include "decoder_support.h"

namespace vorlux {

namespace {

// Extracts one channel and scales it to 0..255, so that a full 5-bit channel
// gives 255. A missing mask gives `absent`.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  uint8_t absent = 0;
  uint8_t operator()(uint32_t pixel) const {
    if (max == 0) return absent;
    const uint32_t v = (pixel & mask) >> shift;
    // Adding max / 2 rounds to nearest: 16 in a 5-bit field gives (4080 + 15) / 31 = 132. The
    // product is 64-bit because a mask may span all 32 bits.
    return uint8_t((uint64_t(v) * 255 + max / 2) / max);
  }
};

std::optional<Channel> channelFor(uint32_t mask, uint8_t absent) {
  if (mask == 0) return Channel{0, 0, 0, absent};
  const int shift = std::countr_zero(mask);
  const uint32_t field = mask >> shift;
  // One unbroken run plus one shares no bit with itself: 0x1F & 0x20 is 0, while 0x1B & 0x1C
  // leaves 0x18.
  if ((field & (field + 1)) != 0) return std::nullopt;  // not one run of bits
  return Channel{mask, shift, field, absent};
}

}  // namespace

Result<DecodedPicture> decodeBmpBitFields(std::span<const uint8_t> data, const BmpHeader& h) {
  std::optional<Channel> channels[4];
  for (int i = 0; i < 4; ++i) {
    channels[i] = channelFor(h.masks[i], i == 3 ? 255 : 0);
    if (!channels[i]) return refusedPicture(Status::Damaged);
  }
  const int bytes = h.bits / 8;
  // Shifting a 32-bit value by 32 is undefined, so the depth is tested first.
  if (h.bits < 32 && ((h.masks[0] | h.masks[1] | h.masks[2] | h.masks[3]) >> h.bits) != 0)
    return refusedPicture(Status::Damaged);
  if (!h.holdsAllRows(data)) return refusedPicture(Status::Damaged);

  DecodedPicture out;
  out.sourceBitsPerPixel = h.bits;
  if (Status s = allocatePicture(h.width, h.height, out); s != Status::Ok) return refusedPicture(s);
  for (int64_t row = 0; row < h.height; ++row) {
    const uint8_t* src = data.data() + h.pixelOffset + row * h.stride();
    uint8_t* dst = out.bitmap.row(int(h.topDown ? row : h.height - 1 - row));
    for (int64_t x = 0; x < h.width; ++x, src += bytes) {
      uint32_t pixel = 0;
      for (int k = 0; k < bytes; ++k) pixel |= uint32_t(src[k]) << (8 * k);
      const uint8_t a = (*channels[3])(pixel);
      putRgb(dst + 3 * x, overWhite((*channels[0])(pixel), a), overWhite((*channels[1])(pixel), a),
             overWhite((*channels[2])(pixel), a));
    }
  }
  return success(std::move(out));
}

}  // namespace vorlux
