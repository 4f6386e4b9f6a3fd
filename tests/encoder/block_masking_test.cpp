// The adaptive quantisation's masking measure, block by block.
#include "imaging/jpeg/block_masking.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vorlux::jpeg {
namespace {

// The lambda multiplier of one 8x8 grey block of samples (0..255).
float multiplierOf(const std::function<float(int x, int y)>& sample) {
  const PictureGeometry geometry = PictureGeometry::make(8, 8, true, 1, 1);
  BlockMasking masking(geometry, MaskingTuning{0.3f, 4});
  std::vector<float> plane(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) plane[size_t(8 * y + x)] = sample(x, y) - 128.0f;
  masking.measure(plane.data(), 8);
  return masking.multiplier(0, 0);
}

// A checkerboard of +-amplitude around `mean` in the quarters `textured`
// (bit q: quarter q, left to right, top to bottom), flat elsewhere.
std::function<float(int, int)> texture(float mean, float amplitude, unsigned textured = 15) {
  return [=](int x, int y) {
    const unsigned quarter = unsigned((y / 4) * 2 + x / 4);
    const float sign = (x + y) % 2 ? 1.0f : -1.0f;
    return textured & (1u << quarter) ? mean + sign * amplitude : mean;
  };
}

TEST(BlockMasking, FlatBlocksKeepTheirLambdaAtAnyBrightness) {
  for (float mean : {0.0f, 40.0f, 128.0f, 255.0f})
    EXPECT_FLOAT_EQ(multiplierOf(texture(mean, 0)), 1.0f) << mean;
  // A hard edge between two flat halves: each quarter is flat.
  EXPECT_FLOAT_EQ(multiplierOf([](int x, int) { return x < 4 ? 20.0f : 230.0f; }), 1.0f);
}

TEST(BlockMasking, TextureRaisesLambdaLessWhereAPartOfTheBlockIsFlat) {
  const float weak = multiplierOf(texture(128, 4)), strong = multiplierOf(texture(128, 30));
  EXPECT_GT(weak, 1.0f);
  EXPECT_GT(strong, weak);
  // Quarters textured: all, three, two, one; each step down shows more of
  // the ringing a coarser block would spread over its flat part.
  float previous = strong;
  for (unsigned quarters : {0b0111u, 0b0011u, 0b0001u}) {
    const float multiplier = multiplierOf(texture(128, 30, quarters));
    EXPECT_LT(multiplier, previous) << quarters;
    EXPECT_GT(multiplier, 1.0f) << quarters;
    previous = multiplier;
  }
}

TEST(BlockMasking, TheSameLumaStepsCountMoreInTheDarkThanInTheLight) {
  // Perceptual lightness changes faster per luma step in dark greys than in
  // light ones, so their texture is the more visible and hides more.
  EXPECT_GT(multiplierOf(texture(50, 8)), multiplierOf(texture(230, 8)));
}

}  // namespace
}  // namespace vorlux::jpeg
