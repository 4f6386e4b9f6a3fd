#pragma once
#include <vector>

namespace vorlux {

// Lanczos-3 weights of one axis: output i reads `taps` consecutive input
// samples from start[i], weighted by weights[i * taps + k]. The weights of each
// output sum to 1; samples outside the picture repeat the edge sample. When
// shrinking, the kernel is widened by the ratio so every input sample
// contributes (area filtering).
struct AxisWeights {
  int taps = 0;
  std::vector<int> start;
  std::vector<float> weights;
};

// `tapMultiple` rounds the tap count up (with zero weights) for kernels that
// consume taps in pairs; the window may then reach past the last input
// sample by fewer than `tapMultiple` samples, so the input must be padded.
AxisWeights computeAxisWeights(int inSize, int outSize, int tapMultiple = 1);

// The Lanczos-3 kernel, sinc(x) * sinc(x / 3) for |x| < 3.
double lanczos3(double x);

}  // namespace vorlux
