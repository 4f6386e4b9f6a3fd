#pragma once
// The one choice of vector instructions for the core's loops: each loop
// that pays for it is built once per set and the build taken at run time.
// Every build rounds each operation as the others do, so results do not
// depend on the set.
#include <cstdint>

namespace vorlux {

// Ordered: each set includes the ones before it.
enum class InstructionSet { Portable, Avx2, Avx512 };

// The widest set this processor runs, no wider than the one the environment
// variable VORLUX_SIMD names (portable, avx2 or avx512), so that the
// narrower builds can be run and compared on this processor.
InstructionSet widestInstructionSet();

// The name VORLUX_SIMD takes for `set`.
const char* nameOf(InstructionSet set);

// a * b + c rounded once, as the fused multiply-add of the wider sets
// rounds it, for the portable builds: in double, where the product is
// exact, with the sum rounded to odd (its last bit set when inexact), which
// makes rounding it to float round the exact value once.
inline float fusedMultiplyAdd(float a, float b, float c) {
  const double p = double(a) * double(b), d = double(c);
  const double sum = p + d;
  const double back = sum - p;
  const double error = (p - (sum - back)) + (d - back);
  uint64_t bits = __builtin_bit_cast(uint64_t, sum);
  if (error != 0 && (bits & 1) == 0) bits += (error > 0) == (sum > 0) ? 1 : ~uint64_t{0};
  return float(__builtin_bit_cast(double, bits));
}

// Of an entry point's builds, the one for `set`.
template <typename Entry>
Entry builtFor(InstructionSet set, Entry portable, Entry avx2, Entry avx512) {
  return set == InstructionSet::Avx512 ? avx512 : set == InstructionSet::Avx2 ? avx2 : portable;
}

}  // namespace vorlux

// Mark a function's build for a set. The AVX-512 build keeps 512-bit
// vectors, which the compilers would otherwise split in two.
#if defined(__x86_64__) || defined(__i386__)
#define VORLUX_TARGET_AVX2 __attribute__((target("avx2,fma")))
#if defined(__clang__)
#define VORLUX_TARGET_AVX512 \
  __attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw,avx512dq"), min_vector_width(512)))
#else
#define VORLUX_TARGET_AVX512 \
  __attribute__((target("avx2,fma,avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512")))
#endif
#else
#define VORLUX_TARGET_AVX2
#define VORLUX_TARGET_AVX512
#endif
