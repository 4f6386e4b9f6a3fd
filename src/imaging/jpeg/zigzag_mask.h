#pragma once
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "block_quantiser.h"
#include "coefficient_store.h"
#include "picture_geometry.h"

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

// visit(block, its zigzagNonzeroMask) for each of component c's own blocks
// (not the MCU padding), row by row, as a single component's scan takes
// them; stops and returns false as soon as visit does.
template <class Visit>
bool forEachBlockWithMask(const CoefficientStore& store, const PictureGeometry& geometry, int c,
                          Visit&& visit) {
  const ComponentGeometry& cg = geometry.component[c];
  for (int row = 0; row < cg.blocksDown; ++row)
    for (int column = 0; column < cg.blocksAcross; ++column) {
      const int16_t* block = store.block(c, row, column);
      if (!visit(block, zigzagNonzeroMask(block))) return false;
    }
  return true;
}

}  // namespace vorlux::jpeg
