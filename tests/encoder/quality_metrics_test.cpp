/*
 * Checks PSNR, SSIM and SSIMULACRA 2 on synthetic pictures, passed to measureQuality as row views.
 * The results are held against exact limits, a closed formula for flat greys, an SSIM computed
 * straight from its definition, or each other where only the ranking matters. Some cases repeat
 * with several thread counts against one expected value, so splitting the work must not move a
 * result beyond the tolerance. The last test covers calls that must return a status instead of
 * figures.
 */
#include "imaging/metrics/quality_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/imaging_context.h"
#include "imaging/metrics/ssimulacra2.h"
#include "test_pictures.h"

namespace vorlux {
namespace {

using test::Content;
using test::makePicture;
using test::TestPicture;

// The view points into p's pixels, so p has to outlive it.
PixelRows rowsOf(const TestPicture& p) { return p.source(); }

// makePicture supplies the size and stride; the fill then covers the whole buffer, row padding
// included. All three channels get the same level, so luma equals it too.
TestPicture flat(int width, int height, uint8_t level) {
  TestPicture p = makePicture(Content::Gradient, width, height);
  std::fill(p.pixels.begin(), p.pixels.end(), level);
  return p;
}

TEST(QualityMetrics, IdenticalPicturesAreFlawless) {
  const TestPicture p = makePicture(Content::Photo, 40, 30);
  const QualityMetrics m = measureQuality(ImagingContext{}, rowsOf(p), rowsOf(p)).value;
  EXPECT_DOUBLE_EQ(m.ssim, 1.0);
  EXPECT_DOUBLE_EQ(m.ssimulacra2, 100.0);
  EXPECT_TRUE(std::isinf(m.psnr));
  EXPECT_TRUE(std::isinf(m.psnrLuma));
}

// Flat grey 100 against flat grey 110: no structure, only the mean differs,
// so SSIM is its luminance term alone; the squared error is 100 everywhere.
TEST(QualityMetrics, FlatPicturesOfDifferentLevelsGiveTheKnownFigures) {
  const double c1 = 2.55 * 2.55;
  // Without variance the structure term is a constant over itself, 1. What is left is 22006.5 /
  // 22106.5, about 0.9955.
  const double expectedSsim = (2 * 100.0 * 110.0 + c1) / (100.0 * 100.0 + 110.0 * 110.0 + c1);
  const double expectedPsnr = 10 * std::log10(255.0 * 255.0 / 100.0);
  // 5x3 is smaller than an 11x11 window both ways, so no whole window fits, yet the formula must
  // still hold.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{5, 3}}) {  // the window, and one window
    const TestPicture a = flat(w, h, 100), b = flat(w, h, 110);
    for (unsigned threads : {1u, 3u}) {
      const QualityMetrics m = measureQuality(ImagingContext(threads), rowsOf(a), rowsOf(b)).value;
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
  // The parity of each noise byte picks the sign, so the error is 8 in size as in the shifted
  // copy, except where clipping at 0 or 255 cuts it.
  for (size_t i = 0; i < noisy.pixels.size(); ++i)  // +-8 around the source
    noisy.pixels[i] =
        uint8_t(std::clamp(int(p.pixels[i]) + (noisy.pixels[i] % 2 ? 8 : -8), 0, 255));
  const QualityMetrics s = measureQuality(ImagingContext{}, rowsOf(p), rowsOf(shifted)).value;
  const QualityMetrics n = measureQuality(ImagingContext{}, rowsOf(p), rowsOf(noisy)).value;
  EXPECT_GT(s.ssim, 0.99);
  EXPECT_LT(n.ssim, s.ssim - 0.05);
  EXPECT_LT(n.ssimulacra2, s.ssimulacra2);
}

// SSIM by its definition, in double precision: the mean over every 11x11
// window of the Gaussian-weighted statistics of luma.
double referenceSsim(const TestPicture& a, const TestPicture& b) {
  const auto luma = [](const TestPicture& p, int x, int y) {
    const uint8_t* q = p.pixels.data() + y * p.stride + 3 * x;
    return 0.114 * q[0] + 0.587 * q[1] + 0.299 * q[2];
  };
  double g[11], norm = 0;
  // A Gaussian of sigma 1.5, since 2 * 1.5 * 1.5 = 4.5. norm sums one dimension, so the product of
  // two weights is divided by its square.
  for (int i = 0; i < 11; ++i) norm += g[i] = std::exp(-(i - 5) * (i - 5) / 4.5);
  const double c1 = 2.55 * 2.55, c2 = 7.65 * 7.65;
  double total = 0;
  // Only windows wholly inside count: 61x43 gives 51 * 33 = 1683. Both sides must be at least 11,
  // or there is no window to average.
  for (int y = 0; y + 11 <= a.height; ++y)
    for (int x = 0; x + 11 <= a.width; ++x) {
      double mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
      for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 11; ++i) {
          const double w = g[i] * g[j] / (norm * norm);
          const double u = luma(a, x + i, y + j), v = luma(b, x + i, y + j);
          mx += w * u, my += w * v, xx += w * u * u, yy += w * v * v, xy += w * u * v;
        }
      total += ((2 * mx * my + c1) * (2 * (xy - mx * my) + c2)) /
               ((mx * mx + my * my + c1) * (xx - mx * mx + yy - my * my + c2));
    }
  return total / ((a.width - 10) * (a.height - 10));
}

TEST(QualityMetrics, SsimMatchesItsDefinitionWhateverTheThreads) {
  const TestPicture p = makePicture(Content::Photo, 61, 43, 9);
  TestPicture noisy = makePicture(Content::Noise, 61, 43, 2);
  // Adds between -20 and 20: a noise byte of 100 gives 100 % 41 - 20 = -2.
  for (size_t i = 0; i < noisy.pixels.size(); ++i)
    noisy.pixels[i] = uint8_t(std::clamp(int(p.pixels[i]) + noisy.pixels[i] % 41 - 20, 0, 255));
  const double expected = referenceSsim(p, noisy);
  for (unsigned threads : {1u, 2u, 5u}) {
    const QualityMetrics m =
        measureQuality(ImagingContext(threads), rowsOf(p), rowsOf(noisy)).value;
    EXPECT_NEAR(m.ssim, expected, 2e-5) << threads << " threads";
  }
}

TEST(QualityMetrics, AStopAnEmptyPictureOrTwoSizesLeaveItUnmeasured) {
  const TestPicture p = makePicture(Content::Photo, 64, 48);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(measureQuality(ImagingContext(2), rowsOf(p), rowsOf(p), stop.get_token()).status,
            Status::Cancelled);
  // These are copies of the view, so changing a size leaves p alone; lower differs from it by a
  // single row.
  PixelRows empty = rowsOf(p), lower = rowsOf(p);
  empty.width = 0;
  lower.height = 47;
  EXPECT_EQ(measureQuality(ImagingContext{}, empty, empty).status, Status::BadArgument);
  EXPECT_EQ(measureQuality(ImagingContext{}, rowsOf(p), lower).status, Status::BadArgument);
  EXPECT_EQ(measureSsimulacra2(rowsOf(p), lower).status, Status::BadArgument);
}

}  // namespace
}  // namespace vorlux
