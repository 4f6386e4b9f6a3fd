#pragma once
#include <cstdint>

#include "imaging/instruction_set.h"

namespace vorlux {

// Inner loops of the resampler, on rows of interleaved B,G,R samples, in a
// portable and an AVX2/FMA build.
struct ResampleKernels {
  // out[x] = sum_k weights[k] * rows[k][x] for x < count.
  void (*verticalBytes)(const uint8_t* const* rows, const float* weights, int taps, int count,
                        float* out);
  // The same on float rows, rounded and clamped to bytes.
  void (*verticalFloats)(const float* const* rows, const float* weights, int taps, int count,
                         uint8_t* out);
  // Output pixel x = sum_k weights[x * taps + k] * pixel (start[x] + k) of `in`.
  // `taps` is even; `in` must stay readable (finite) up to 3 * (start + taps)
  // + 8 floats, and `out` is written up to 3 * width + 1 floats.
  void (*horizontal)(const float* in, const int* start, const float* weights, int taps, int width,
                     float* out);
  void (*bytesToFloats)(const uint8_t* in, int count, float* out);
  void (*floatsToBytes)(const float* in, int count, uint8_t* out);
};

// The build for `set`.
const ResampleKernels& resampleKernels(InstructionSet set);

}  // namespace vorlux
