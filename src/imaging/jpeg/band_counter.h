#pragma once
#include <bit>
#include <cstdint>

#include "huffman_code_lengths.h"

namespace vorlux::jpeg {

// The symbols of one first AC scan (one component, zigzag band first..last)
// in libjpeg's order, added to `counts`: end-of-band runs are carried from
// block to block until flush().
class BandCounter {
 public:
  BandCounter(int first, int last, SymbolCounts& counts)
      : first_(first), length_(last - first + 1), counts_(&counts) {}

  // `zigzagMask` as zigzagNonzeroMask gives it for `block` (natural order).
  void add(const int16_t* block, uint64_t zigzagMask);
  void flush();

 private:
  int first_, length_;
  uint32_t eobRun_ = 0;
  SymbolCounts* counts_;
};

// The bits of `zigzagMask` (zigzagNonzeroMask of a block) for positions
// first..last, moved down to start at bit 0.
inline uint64_t bandLevels(uint64_t zigzagMask, int first, int last) {
  return (zigzagMask >> first) & ((uint64_t(2) << (last - first)) - 1);
}

// The longest end-of-band run a symbol holds: libjpeg sends one this long at once.
constexpr uint32_t kLongestEobRun = 0x7FFF;

// The symbol of an end-of-band run of `run` blocks (1..kLongestEobRun); as many bits
// as its upper half says follow it.
inline int endOfBandRunSymbol(uint32_t run) { return (std::bit_width(run) - 1) << 4; }

}  // namespace vorlux::jpeg
