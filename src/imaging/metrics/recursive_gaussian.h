#pragma once

namespace vorlux {

// Charalampidis' recursive Gaussian: three truncated cosines, each run as a
// second-order recursion, y[n] = n2 (x[n-N-1] + x[n+N-1]) - d1 y[n-1] - y[n-2],
// their sum the blurred value at n; values beyond the picture count as zero.
// The mul* fields advance one recursion by four outputs at once.
struct RecursiveGaussian {
  int radius = 0;  // N
  float n2[3] = {};
  float d1[3] = {};
  float mulIn[3][4] = {};     // the four inputs' weights in output j
  float mulPrev[3][4] = {};   // the last output's
  float mulPrev2[3][4] = {};  // the one before's
};

RecursiveGaussian recursiveGaussian(double sigma);

}  // namespace vorlux
