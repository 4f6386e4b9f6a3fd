/*
 * Halves chroma with a symmetric filter whose compile-time weights both passes share; neither
 * checks bounds, so the caller must supply kHalvingReach readable samples or rows beyond both ends
 * of the input.
 */
#include "chroma_halving.h"

#include <array>
#include <cstddef>

namespace vorlux::jpeg {
namespace {

// Weight of samples 2i - 2m and 2i + 1 + 2m in sample i; together they sum
// to one, so flat chroma stays flat.
constexpr std::array<float, kHalvingTerms> halvingWeights() {
  double term[kHalvingTerms]{}, sum = 0, t = 2.0 / 3.0;
  // Each term weighs two samples, hence the 2: 2/3, -2/9, 2/27 and so on add up to about 1.004,
  // which the division below brings to one.
  for (int m = 0; m < kHalvingTerms; ++m, t *= -1.0 / 3.0) sum += 2 * (term[m] = t);
  std::array<float, kHalvingTerms> w{};
  for (int m = 0; m < kHalvingTerms; ++m) w[size_t(m)] = float(term[m] / sum);
  return w;
}
constexpr std::array<float, kHalvingTerms> kWeights = halvingWeights();

}  // namespace

void halveAcross(const float* in, int count, float* out) {
  const auto& w = kWeights;
  for (int i = 0; i < count; ++i) {
    const float* pair = in + 2 * i;
    float sum = 0;
    for (int m = 0; m < kHalvingTerms; ++m) sum += w[size_t(m)] * (pair[-2 * m] + pair[1 + 2 * m]);
    out[i] = sum;
  }
}

void halveDown(const float* in, int64_t stride, int width, int rows, float* out,
               int64_t outStride) {
  const auto& w = kWeights;
  for (int r = 0; r < rows; ++r) {
    float* o = out + r * outStride;
    const float* pair = in + 2 * r * stride;
    // The first term assigns, so out needs no clearing; it must not overlap the input, which later
    // terms still read.
    for (int x = 0; x < width; ++x) o[x] = w[0] * (pair[x] + pair[stride + x]);
    for (int m = 1; m < kHalvingTerms; ++m) {
      const float* above = pair - 2 * m * stride;
      const float* below = pair + (1 + 2 * m) * stride;
      for (int x = 0; x < width; ++x) o[x] += w[size_t(m)] * (above[x] + below[x]);
    }
  }
}

}  // namespace vorlux::jpeg
