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

constexpr int kPowerSteps = 8;  // per luma step of activity
constexpr int kMaxActivity = 300;

}  // namespace

BlockMasking::BlockMasking(const PictureGeometry& geometry, const MaskingTuning& tuning)
    : strength_(tuning.strength), inverseFloor_(1.0f / std::max(tuning.floor, 1e-3f)) {
  if (!enabled()) return;
  across_ = geometry.component[0].blocksAcross;
  rows_ = geometry.component[0].vSamp;
  multiplier_.resize(size_t(across_) * size_t(rows_));
  for (int v = 0; v < 256; ++v) slope_[size_t(v)] = float(lightnessSlope(v));
  power_.resize(kMaxActivity * kPowerSteps + 1);
  for (size_t i = 0; i < power_.size(); ++i)
    power_[i] = float(std::pow(1.0 + double(i) / kPowerSteps * inverseFloor_, strength_));
  const size_t columns = size_t(across_) * 8;
  for (auto& s : steps_) s.resize(columns);
  sums_.resize(columns);
  inside_.resize(columns);
  for (size_t x = 0; x < columns; ++x) inside_[x] = (x & 3) == 3 ? 0.0f : 1.0f;
}

void BlockMasking::measure(const float* luma, int width) {
  // Column sums first, in loops over whole rows the compiler vectorises;
  // then a few additions per block.
  const size_t columns = size_t(across_) * 8, w = size_t(width);
  for (int r = 0; r < rows_; ++r) {
    const float* top = luma + size_t(r) * 8 * w;
    for (float* s : {steps_[0].data(), steps_[1].data(), sums_.data()})
      std::fill(s, s + columns, 0.0f);
    for (int y = 0; y < 8; ++y) {
      const float* row = top + size_t(y) * w;
      float* __restrict steps = steps_[y >> 2].data();
      float* __restrict sums = sums_.data();
      const float* __restrict inside = inside_.data();
      // The last column has no right neighbour (its step would leave the
      // quarter anyway), so it is done after the loop.
      const float down = (y & 3) != 3 ? 1.0f : 0.0f;  // a step below stays in the quarter
      const float* below = (y & 3) != 3 ? row + w : row;
      for (size_t x = 0; x + 1 < columns; ++x) {
        steps[x] +=
            std::fabs(row[x + 1] - row[x]) * inside[x] + std::fabs(below[x] - row[x]) * down;
        sums[x] += row[x];
      }
      steps[columns - 1] += std::fabs(below[columns - 1] - row[columns - 1]) * down;
      sums[columns - 1] += row[columns - 1];
    }
    for (int bx = 0; bx < across_; ++bx) {
      const size_t x0 = size_t(bx) * 8;
      float quarter[4], sum = 0;
      for (int q = 0; q < 4; ++q) {
        const float* s = steps_[q >> 1].data() + x0 + size_t(q & 1) * 4;
        quarter[q] = (s[0] + s[1] + s[2] + s[3]) * (1.0f / 24.0f);
      }
      for (int i = 0; i < 8; ++i) sum += sums_[x0 + size_t(i)];
      // Sorted by a network of five exchanges.
      auto order = [&](int i, int j) {
        const float a = quarter[i], b = quarter[j];
        quarter[i] = std::min(a, b), quarter[j] = std::max(a, b);
      };
      order(0, 1), order(2, 3), order(0, 2), order(1, 3), order(1, 2);
      // Mostly the calmest quarter, some of the others, so that one flat
      // corner does not make a textured block count as flat.
      const float calm =
          0.4f * quarter[0] + 0.3f * quarter[1] + 0.2f * quarter[2] + 0.1f * quarter[3];
      const int mean = std::clamp(int(sum * (1.0f / 64.0f) + 128.5f), 0, 255);
      const float activity = std::min(calm * slope_[size_t(mean)], float(kMaxActivity));
      multiplier_[size_t(r) * size_t(across_) + size_t(bx)] =
          power_[size_t(activity * kPowerSteps + 0.5f)];
    }
  }
}

}  // namespace vorlux::jpeg
