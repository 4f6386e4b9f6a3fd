#include "resample_weights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlux {

namespace {
constexpr double kLobes = 3.0;

double sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

struct Window {
  int first;  // first input sample inside the kernel (may be negative)
  int last;   // last one (may be past the picture)
  double centre;
};

// Pixel i of the output covers [i, i+1) * ratio of the input; the kernel sits
// on its centre.
Window windowFor(int i, double ratio, double support) {
  const double centre = (i + 0.5) * ratio;
  const int first = static_cast<int>(std::ceil(centre - support - 0.5));
  const int last = static_cast<int>(std::floor(centre + support - 0.5));
  return {first, last, centre};
}
}  // namespace

double lanczos3(double x) {
  x = std::fabs(x);
  if (x >= kLobes) return 0.0;
  return sinc(x) * sinc(x / kLobes);
}

AxisWeights computeAxisWeights(int inSize, int outSize, int tapMultiple) {
  AxisWeights axis;
  if (inSize <= 0 || outSize <= 0) return axis;
  const double ratio = static_cast<double>(inSize) / outSize;
  const double widening = std::max(1.0, ratio);
  const double support = kLobes * widening;

  // Taps needed by the widest window once clamped to the picture.
  int taps = 1;
  for (int i = 0; i < outSize; ++i) {
    const Window w = windowFor(i, ratio, support);
    const int first = std::clamp(w.first, 0, inSize - 1);
    const int last = std::clamp(w.last, 0, inSize - 1);
    taps = std::max(taps, last - first + 1);
  }
  if (tapMultiple > 1) taps = (taps + tapMultiple - 1) / tapMultiple * tapMultiple;
  axis.taps = taps;
  axis.start.resize(outSize);
  axis.weights.assign(static_cast<size_t>(outSize) * taps, 0.0f);

  std::vector<double> acc(taps);
  for (int i = 0; i < outSize; ++i) {
    const Window w = windowFor(i, ratio, support);
    const int first = std::clamp(w.first, 0, inSize - 1);
    // Keep the window inside the picture where it fits, so no input row or
    // column past the edge is ever read for a non-zero weight.
    const int start = std::max(0, std::min(first, inSize - taps));
    std::fill(acc.begin(), acc.end(), 0.0);
    double sum = 0.0;
    for (int j = w.first; j <= w.last; ++j) {
      const double weight = lanczos3((j + 0.5 - w.centre) / widening);
      acc[std::clamp(j, 0, inSize - 1) - start] += weight;
      sum += weight;
    }
    float* out = &axis.weights[static_cast<size_t>(i) * taps];
    for (int k = 0; k < taps; ++k) out[k] = static_cast<float>(acc[k] / sum);
    axis.start[i] = start;
  }
  return axis;
}

}  // namespace vorlux
