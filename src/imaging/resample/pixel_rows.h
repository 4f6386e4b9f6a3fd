#pragma once
#include <cstdint>

namespace vorlux {

// B,G,R rows `stride` bytes apart.
struct PixelRows {
  const uint8_t* top = nullptr;
  int64_t stride = 0;
};

}  // namespace vorlux
