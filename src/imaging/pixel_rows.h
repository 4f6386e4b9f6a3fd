#pragma once
#include <cstdint>

namespace vorlux {

// A picture's B,G,R pixels as someone else holds them: `height` rows of
// `width` pixels, `stride` bytes apart from `top`.
struct PixelRows {
  const uint8_t* top = nullptr;
  int64_t stride = 0;
  int width = 0;
  int height = 0;

  bool sameSize(const PixelRows& other) const {
    return width == other.width && height == other.height;
  }
};

}  // namespace vorlux
