/*
 * Counts the symbols for one band of zigzag positions, carrying a run of early-ended blocks until
 * a level, the length limit or flush() ends it.
 */
#include "band_counter.h"

#include <bit>

#include "block_quantiser.h"

namespace vorlux::jpeg {
namespace {

constexpr size_t kZrl = 0xF0;

}  // namespace

void BandCounter::add(const int16_t* block, uint64_t zigzagMask) {
  uint64_t band = bandLevels(zigzagMask, first_, first_ + length_ - 1);
  SymbolCounts& counts = *counts_;
  int previous = -1;
  for (; band; band &= band - 1) {
    const int position = std::countr_zero(band);
    int run = position - previous - 1;
    flush();
    // A run of 35 zeros counts kZrl twice and leaves 3 for the level's symbol.
    for (; run > 15; run -= 16) ++counts[kZrl];
    const int value = block[kZigzagToNatural[size_t(first_ + position)]];
    ++counts[size_t((run << 4) | magnitudeBits(value))];
    previous = position;
  }
  // A block without levels leaves previous at -1, so it extends the run too.
  if (previous != length_ - 1 && ++eobRun_ == kLongestEobRun) flush();
}

void BandCounter::flush() {
  if (eobRun_ == 0) return;
  ++(*counts_)[size_t(endOfBandRunSymbol(eobRun_))];
  eobRun_ = 0;
}

}  // namespace vorlux::jpeg
