#pragma once
#include <cstdint>

namespace vorlux {

// Refused before any allocation: a side over this many pixels...
inline constexpr int64_t kMaxSide = 32767;
// ...or a picture of more than 256 megapixels.
inline constexpr int64_t kMaxPixels = 256LL * 1000 * 1000;
// Input files larger than this are refused without being read.
inline constexpr int64_t kMaxFileBytes = 2LL * 1024 * 1024 * 1024;

// True when a width x height picture may be allocated.
inline bool withinLimits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

}  // namespace vorlux
