#include "imaging/quality_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_pictures.h"

namespace vorlux {
namespace {

using test::Content;
using test::makePicture;
using test::TestPicture;

PixelRows rowsOf(const TestPicture& p) { return {p.pixels.data(), p.stride}; }

TestPicture flat(int width, int height, uint8_t level) {
  TestPicture p = makePicture(Content::Gradient, width, height);
  std::fill(p.pixels.begin(), p.pixels.end(), level);
  return p;
}

TEST(QualityMetrics, IdenticalPicturesAreFlawless) {
  const TestPicture p = makePicture(Content::Photo, 40, 30);
  const QualityMetrics m = measureQuality(rowsOf(p), rowsOf(p), p.width, p.height);
  EXPECT_DOUBLE_EQ(m.ssim, 1.0);
  EXPECT_TRUE(std::isinf(m.psnr));
  EXPECT_TRUE(std::isinf(m.psnrLuma));
}

// Flat grey 100 against flat grey 110: no structure, only the mean differs,
// so SSIM is its luminance term alone; the squared error is 100 everywhere.
TEST(QualityMetrics, FlatPicturesOfDifferentLevelsGiveTheKnownFigures) {
  const double c1 = 2.55 * 2.55;
  const double expectedSsim = (2 * 100.0 * 110.0 + c1) / (100.0 * 100.0 + 110.0 * 110.0 + c1);
  const double expectedPsnr = 10 * std::log10(255.0 * 255.0 / 100.0);
  for (auto [w, h] : {std::pair{64, 48}, std::pair{5, 3}}) {  // the window, and one window
    const TestPicture a = flat(w, h, 100), b = flat(w, h, 110);
    for (int threads : {1, 3}) {
      const QualityMetrics m = measureQuality(rowsOf(a), rowsOf(b), w, h, threads);
      EXPECT_NEAR(m.ssim, expectedSsim, 1e-5) << w << "x" << h;
      EXPECT_NEAR(m.psnr, expectedPsnr, 1e-9);
      EXPECT_NEAR(m.psnrLuma, expectedPsnr, 1e-3);
    }
  }
}

TEST(QualityMetrics, StructureLossCountsMoreThanAnEqualShift) {
  const TestPicture p = makePicture(Content::Photo, 64, 64, 3);
  TestPicture shifted = p, noisy = makePicture(Content::Noise, 64, 64, 4);
  for (uint8_t& v : shifted.pixels) v = uint8_t(std::min(255, v + 8));
  for (size_t i = 0; i < noisy.pixels.size(); ++i)  // +-8 around the source
    noisy.pixels[i] =
        uint8_t(std::clamp(int(p.pixels[i]) + (noisy.pixels[i] % 2 ? 8 : -8), 0, 255));
  const QualityMetrics s = measureQuality(rowsOf(p), rowsOf(shifted), 64, 64);
  const QualityMetrics n = measureQuality(rowsOf(p), rowsOf(noisy), 64, 64);
  EXPECT_GT(s.ssim, 0.99);
  EXPECT_LT(n.ssim, s.ssim - 0.05);
}

}  // namespace
}  // namespace vorlux
