#include "resample_kernels.h"

#include <algorithm>

namespace vorlux {

#if defined(__x86_64__) || defined(__i386__)
const ResampleKernels* avx2ResampleKernels();  // resample_kernels_avx2.cpp
#endif

namespace {

// Adding 0.5 before the truncating cast rounds to nearest: 254.6 becomes 255, while 300 is clamped
// and also ends at 255.
inline uint8_t toByte(float v) {
  // Clamp first: ringing of the filter overshoots the byte range.
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Each sum is rounded as the AVX2 build rounds it: a fused multiply-add a
// tap, and the horizontal taps summed in four parts.
void verticalBytes(const uint8_t* const* rows, const float* weights, int taps, int count,
                   float* out) {
  std::fill(out, out + count, 0.0f);
  for (int k = 0; k < taps; ++k) {
    const uint8_t* row = rows[k];
    const float w = weights[k];
    for (int x = 0; x < count; ++x) out[x] = fusedMultiplyAdd(w, row[x], out[x]);
  }
}

void verticalFloats(const float* const* rows, const float* weights, int taps, int count,
                    uint8_t* out) {
  constexpr int kChunk = 256;
  float acc[kChunk];
  for (int x0 = 0; x0 < count; x0 += kChunk) {
    const int n = std::min(kChunk, count - x0);
    std::fill(acc, acc + n, 0.0f);
    for (int k = 0; k < taps; ++k) {
      const float* row = rows[k] + x0;
      const float w = weights[k];
      for (int x = 0; x < n; ++x) acc[x] = fusedMultiplyAdd(w, row[x], acc[x]);
    }
    for (int x = 0; x < n; ++x) out[x0 + x] = toByte(acc[x]);
  }
}

void horizontal(const float* in, const int* start, const float* weights, int taps, int width,
                float* out) {
  for (int x = 0; x < width; ++x) {
    const float* p = in + 3 * start[x];
    const float* w = weights + static_cast<size_t>(x) * taps;
    float part[4][3] = {};  // of taps k, k + 1, k + 2, k + 3 for k a multiple of 4
    for (int k = 0; k < taps; ++k)
      for (int c = 0; c < 3; ++c)
        part[k % 4][c] = fusedMultiplyAdd(w[k], p[3 * k + c], part[k % 4][c]);
    for (int c = 0; c < 3; ++c)
      out[3 * x + c] = (part[0][c] + part[2][c]) + (part[1][c] + part[3][c]);
  }
}

void bytesToFloats(const uint8_t* in, int count, float* out) {
  for (int x = 0; x < count; ++x) out[x] = in[x];
}

void floatsToBytes(const float* in, int count, uint8_t* out) {
  for (int x = 0; x < count; ++x) out[x] = toByte(in[x]);
}

constexpr ResampleKernels kPortable{verticalBytes, verticalFloats, horizontal, bytesToFloats,
                                    floatsToBytes};

}  // namespace

const ResampleKernels& resampleKernels(InstructionSet set) {
#if defined(__x86_64__) || defined(__i386__)
  if (set != InstructionSet::Portable) return *avx2ResampleKernels();
#endif
  (void)set;
  return kPortable;
}

}  // namespace vorlux
