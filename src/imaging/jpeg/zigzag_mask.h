#pragma once
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "block_quantiser.h"

namespace vorlux::jpeg {

// Bit k set when the coefficient of a block (natural order) at zigzag
// position k is not zero.
inline uint64_t zigzagNonzeroMask(const int16_t* block) {
  constexpr auto kNaturalToZigzag = [] {
    std::array<uint8_t, 64> inverse{};
    for (size_t k = 0; k < 64; ++k) inverse[kZigzagToNatural[k]] = uint8_t(k);
    return inverse;
  }();
  uint64_t natural = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    natural |= uint64_t(~unsigned(_mm_movemask_epi8(zeros)) & 0xFFFFu) << (16 * i);
  }
#else
  for (int n = 0; n < 64; ++n)
    if (block[n] != 0) natural |= uint64_t(1) << n;
#endif
  // Few coefficients survive quantisation, so moving the set bits one by one
  // is cheaper than reordering the block.
  uint64_t zigzag = 0;
  for (; natural; natural &= natural - 1)
    zigzag |= uint64_t(1) << kNaturalToZigzag[size_t(std::countr_zero(natural))];
  return zigzag;
}

}  // namespace vorlux::jpeg
