#include "block_masking.h"

#include <algorithm>
#include <cmath>

namespace vorlux::jpeg {
namespace {

// Slope of the perceptual lightness cbrt(linear + bias) against the sRGB
// value v (0..255), relative to its slope at mid grey. The bias keeps the
// slope finite at black, as the eye's own noise floor does.
double lightnessSlope(double v) {
  constexpr double kBias = 0.0038;
  auto slope = [&](double x) {
    const double s = x / 255.0;
    const double linear = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    const double dLinear =
        s <= 0.04045 ? 1.0 / 12.92 : 2.4 / 1.055 * std::pow((s + 0.055) / 1.055, 1.4);
    return dLinear / (3.0 * std::cbrt((linear + kBias) * (linear + kBias)));
  };
  return slope(v) / slope(128.0);
}

// Mean absolute step between horizontal and vertical neighbours inside the
// 4x4 quarter at `p`.
float quarterActivity(const float* p, int width) {
  float sum = 0;
  for (int y = 0; y < 4; ++y) {
    const float* row = p + size_t(y) * size_t(width);
    for (int x = 0; x < 3; ++x) sum += std::fabs(row[x + 1] - row[x]);
    if (y < 3)
      for (int x = 0; x < 4; ++x) sum += std::fabs(row[size_t(width) + size_t(x)] - row[x]);
  }
  return sum * (1.0f / 24.0f);
}

}  // namespace

BlockMasking::BlockMasking(const PictureGeometry& geometry, const MaskingTuning& tuning)
    : strength_(tuning.strength), inverseFloor_(1.0f / std::max(tuning.floor, 1e-3f)) {
  if (!enabled()) return;
  across_ = geometry.component[0].blocksAcross;
  rows_ = geometry.component[0].vSamp;
  factor_.resize(size_t(across_) * size_t(rows_));
  for (int v = 0; v < 256; ++v) slope_[size_t(v)] = float(lightnessSlope(v));
}

void BlockMasking::measure(const float* luma, int width) {
  for (int r = 0; r < rows_; ++r) {
    for (int bx = 0; bx < across_; ++bx) {
      const float* block = luma + size_t(r) * 8 * size_t(width) + size_t(bx) * 8;
      float quarter[4];
      for (int q = 0; q < 4; ++q)
        quarter[q] =
            quarterActivity(block + size_t(q >> 1) * 4 * size_t(width) + (q & 1) * 4, width);
      float sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += block[size_t(y) * size_t(width) + size_t(x)];
      std::sort(quarter, quarter + 4);
      // Mostly the calmest quarter, some of the others, so that one flat
      // corner does not make a textured block count as flat.
      const float calm =
          0.4f * quarter[0] + 0.3f * quarter[1] + 0.2f * quarter[2] + 0.1f * quarter[3];
      const int mean = std::clamp(int(sum * (1.0f / 64.0f) + 128.5f), 0, 255);
      factor_[size_t(r) * size_t(across_) + size_t(bx)] =
          std::pow(1.0f + calm * slope_[size_t(mean)] * inverseFloor_, strength_);
    }
  }
}

}  // namespace vorlux::jpeg
