#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "imaging/decoders/picture_decoder.h"

namespace vorlux {

// Checks width x height against the limits, then allocates the output
// bitmap; the only way our decoders get pixel memory. TooLarge (nothing
// allocated) for a side or a pixel count over the limits, Damaged for an
// empty picture.
Status allocatePicture(int64_t width, int64_t height, DecodedPicture& out);

// A picture refused with `status`, holding no bitmap.
Result<DecodedPicture> refusedPicture(Status status);
// A valid picture of a kind we do not read, named in the message ("2-bit TIFF").
Result<DecodedPicture> unsupportedPicture(std::string kind);

// One channel of a pixel with straight alpha, composed over white.
inline uint8_t overWhite(uint8_t channel, uint8_t alpha) {
  return uint8_t((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

// One channel of a pixel with premultiplied alpha, composed over white: white
// shows through as 255 - alpha.
inline uint8_t premultipliedOverWhite(uint8_t channel, uint8_t alpha) {
  return uint8_t(std::min(255, channel + 255 - alpha));
}

// The most bytes `compressed` bytes of deflate data can inflate to: its
// longest match, 258 bytes, costs at least two bits.
inline int64_t maxInflatedBytes(int64_t compressed) { return compressed * 1032; }

// Writes one R,G,B pixel in the bitmap's B,G,R order.
inline void putRgb(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b) {
  pixel[0] = b;
  pixel[1] = g;
  pixel[2] = r;
}

}  // namespace vorlux
