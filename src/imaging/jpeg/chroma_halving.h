#pragma once
#include <cstdint>

namespace vorlux::jpeg {

// Halves chroma along one direction so that a standard decoder's upsampling
// (the triangle filter: each output sample 3/4 of the nearer and 1/4 of the
// farther stored sample) reproduces the full-resolution samples with the
// least squared error. The least-squares solution is a filter whose weight
// on the pair of samples 2m to either side of the pair a sample covers falls
// off as (-1/3)^m; a handful of terms leaves well under a percent of it out.
// Pixels past the picture's edges repeat the edge, as the decoder does.
inline constexpr int kHalvingTerms = 5;
// Samples read beyond a pair's own on either side.
inline constexpr int kHalvingReach = 2 * (kHalvingTerms - 1);

// out[i] from in[2i - kHalvingReach .. 2i + 1 + kHalvingReach], i < count.
void halveAcross(const float* in, int count, float* out);

// Row r of `out` (width samples, outStride apart) from rows
// 2r - kHalvingReach .. 2r + 1 + kHalvingReach of `in` (stride apart).
void halveDown(const float* in, int64_t stride, int width, int rows, float* out, int64_t outStride);

}  // namespace vorlux::jpeg
