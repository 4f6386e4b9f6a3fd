// AVX2/FMA versions of the resampler's inner loops, compiled for that target
// only here and chosen at run time.
#include "imaging/instruction_set.h"
#include "resample_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>

namespace vorlux {

namespace {

// The cast truncates, so adding a half rounds to nearest: 12.5 gives 13, and 300 is clamped to
// 255, becomes 255.5 and ends as 255.
inline uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// Keep `v` as the first operand of max: for a NaN it returns the second, so such a lane becomes 0.
VORLUX_TARGET_AVX2 inline __m256i roundClamp(__m256 v) {
  const __m256 lo = _mm256_setzero_ps();
  const __m256 hi = _mm256_set1_ps(255.0f);
  const __m256 half = _mm256_set1_ps(0.5f);
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_min_ps(_mm256_max_ps(v, lo), hi), half));
}

// 32 floats to 32 bytes, rounded like toByte.
VORLUX_TARGET_AVX2 inline void store32Bytes(__m256 a0, __m256 a1, __m256 a2, __m256 a3,
                                            uint8_t* out) {
  // The lanes already hold 0 to 255, so the saturation of both packs changes nothing.
  const __m256i w01 = _mm256_packs_epi32(roundClamp(a0), roundClamp(a1));
  const __m256i w23 = _mm256_packs_epi32(roundClamp(a2), roundClamp(a3));
  const __m256i bytes = _mm256_packus_epi16(w01, w23);
  // The packs work per 128-bit lane; put the 4-byte groups back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  // Before this the groups lie as a0 a1 a2 a3 (low halves), then a0 a1 a2 a3 (high halves); taking
  // 0, 4 first rejoins the two halves of a0.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, order));
}

// Reads exactly 8 bytes, so loops bounded by whole blocks stay inside the row.
VORLUX_TARGET_AVX2 inline __m256 load8Bytes(const uint8_t* p) {
  return _mm256_cvtepi32_ps(
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// Sums all taps for a block of 32 columns in registers before storing, instead of passing over
// `out` once per tap. The taps are still added in rising order, which keeps the rounding of the
// portable build.
VORLUX_TARGET_AVX2 void verticalBytes(const uint8_t* const* rows, const float* weights, int taps,
                                      int count, float* out) {
  int x = 0;
  for (; x + 32 <= count; x += 32) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < taps; ++k) {
      const uint8_t* p = rows[k] + x;
      const __m256 w = _mm256_set1_ps(weights[k]);
      a0 = _mm256_fmadd_ps(load8Bytes(p), w, a0);
      a1 = _mm256_fmadd_ps(load8Bytes(p + 8), w, a1);
      a2 = _mm256_fmadd_ps(load8Bytes(p + 16), w, a2);
      a3 = _mm256_fmadd_ps(load8Bytes(p + 24), w, a3);
    }
    _mm256_storeu_ps(out + x, a0);
    _mm256_storeu_ps(out + x + 8, a1);
    _mm256_storeu_ps(out + x + 16, a2);
    _mm256_storeu_ps(out + x + 24, a3);
  }
  // The remaining columns, 6 of 70 for example, use a scalar fused multiply-add, so a column's
  // value doesn't depend on whether it fell in a block.
  for (; x < count; ++x) {
    float acc = 0.0f;
    for (int k = 0; k < taps; ++k) acc = __builtin_fmaf(weights[k], rows[k][x], acc);
    out[x] = acc;
  }
}

// Works in blocks of 32 because store32Bytes packs that many; sums stay in float until then, so
// each sample is rounded to a byte once.
VORLUX_TARGET_AVX2 void verticalFloats(const float* const* rows, const float* weights, int taps,
                                       int count, uint8_t* out) {
  int x = 0;
  for (; x + 32 <= count; x += 32) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < taps; ++k) {
      const float* p = rows[k] + x;
      const __m256 w = _mm256_set1_ps(weights[k]);
      a0 = _mm256_fmadd_ps(_mm256_loadu_ps(p), w, a0);
      a1 = _mm256_fmadd_ps(_mm256_loadu_ps(p + 8), w, a1);
      a2 = _mm256_fmadd_ps(_mm256_loadu_ps(p + 16), w, a2);
      a3 = _mm256_fmadd_ps(_mm256_loadu_ps(p + 24), w, a3);
    }
    store32Bytes(a0, a1, a2, a3, out + x);
  }
  for (; x < count; ++x) {
    float acc = 0.0f;
    for (int k = 0; k < taps; ++k) acc = __builtin_fmaf(weights[k], rows[k][x], acc);
    out[x] = toByte(acc);
  }
}

// Two taps per step: pixels k and k+1 go to the low and high lanes.
VORLUX_TARGET_AVX2 inline __m256 pairStep(const float* p, const float* w, __m256 acc) {
  // Each lane gets three samples of its pixel and a fourth float that belongs to the next one;
  // that fourth result is meaningless. The load takes 8 floats though two pixels fill 6, hence the
  // readable margin `in` must have.
  const __m256i pixelPair = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  const __m256i weightPair = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const __m256 d = _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), pixelPair);
  // Loads just two weights, so the last pair of the table is not read past. The cast leaves the
  // upper half undefined, but the permute picks only elements 0 and 1.
  const __m128 w2 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)));
  const __m256 wv = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(w2), weightPair);
  return _mm256_fmadd_ps(d, wv, acc);
}

// The four 128-bit lanes of acc0 and acc1 hold the sums of taps k, k + 1, k + 2 and k + 3, the
// same four parts the portable version keeps.
VORLUX_TARGET_AVX2 void horizontal(const float* in, const int* start, const float* weights,
                                   int taps, int width, float* out) {
  for (int x = 0; x < width; ++x) {
    const float* p = in + 3 * start[x];
    const float* w = weights + static_cast<size_t>(x) * taps;
    __m256 acc0 = _mm256_setzero_ps(), acc1 = acc0;
    int k = 0;
    for (; k + 4 <= taps; k += 4) {
      acc0 = pairStep(p + 3 * k, w + k, acc0);
      acc1 = pairStep(p + 3 * k + 6, w + k + 2, acc1);
    }
    // With `taps` even, what is left is exactly one pair: for 6 taps the loop takes 0 to 3 and
    // this takes 4 and 5, into parts 0 and 1.
    if (k < taps) acc0 = pairStep(p + 3 * k, w + k, acc0);
    // Adding acc0 to acc1 first, then low lane to high, gives (0 + 2) + (1 + 3); another order
    // could round differently from the portable build.
    const __m256 acc = _mm256_add_ps(acc0, acc1);
    // Stores four floats for a three-sample pixel. The next pixel overwrites the extra one, so x
    // must rise, and the last pixel needs one spare float: width 10 writes 31.
    _mm_storeu_ps(out + 3 * x,
                  _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1)));
  }
}

VORLUX_TARGET_AVX2 void bytesToFloats(const uint8_t* in, int count, float* out) {
  int x = 0;
  for (; x + 8 <= count; x += 8) _mm256_storeu_ps(out + x, load8Bytes(in + x));
  for (; x < count; ++x) out[x] = in[x];
}

VORLUX_TARGET_AVX2 void floatsToBytes(const float* in, int count, uint8_t* out) {
  int x = 0;
  for (; x + 32 <= count; x += 32)
    store32Bytes(_mm256_loadu_ps(in + x), _mm256_loadu_ps(in + x + 8), _mm256_loadu_ps(in + x + 16),
                 _mm256_loadu_ps(in + x + 24), out + x);
  // Up to 31 leftover samples, rounded by the same clamp, half and truncation as the blocks.
  for (; x < count; ++x) out[x] = toByte(in[x]);
}

// Filled by position, so the order must follow the fields of ResampleKernels; verticalBytes and
// the others here are this namespace's own AVX2 versions.
constexpr ResampleKernels kAvx2{verticalBytes, verticalFloats, horizontal, bytesToFloats,
                                floatsToBytes};

}  // namespace

// Declared by hand in resample_kernels.cpp rather than in a header, so a change of signature must
// be made in both places.
const ResampleKernels* avx2ResampleKernels() { return &kAvx2; }

}  // namespace vorlux

#endif
