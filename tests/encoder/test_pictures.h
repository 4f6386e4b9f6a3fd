#pragma once
#include <cstdint>
#include <vector>

#include "imaging/jpeg/mcu_row_sampler.h"

namespace vorlux::test {

// A B,G,R picture in plain memory, rows padded to 4 bytes.
struct TestPicture {
  int width = 0;
  int height = 0;
  int64_t stride = 0;
  std::vector<uint8_t> pixels;
  PixelRows source() const { return {pixels.data(), stride, width, height}; }
};

enum class Content { Photo, Text, Noise, Gradient, TextOnWhite, SpecklesOnWhite };

// Deterministic synthetic pictures: smooth shapes with fine texture ("photo"),
// dark glyph strokes on a flat colour, uniform noise, a diagonal gradient,
// black strokes and rules on pure white, random grey pixels on pure white.
TestPicture makePicture(Content content, int width, int height, uint32_t seed = 1);

}  // namespace vorlux::test
