#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "band_counter.h"
#include "huffman_code_lengths.h"
#include "scan_scripts.h"

namespace vorlux::jpeg {

inline constexpr int kMaxAcBands = 4;

// The bands of zigzag positions a progressive file sends one component's AC
// coefficients in, each a scan with its own code, where the blocks that end
// a band early share end-of-band runs. A one-scan file sends 1..63 in one
// run, each block's end an EOB of its own.
struct AcBands {
  int count = 1;
  std::array<uint8_t, kMaxAcBands> first{1};  // each band's first position
  std::array<uint8_t, kMaxAcBands> last{63};  // and its last

  // The bands of `script`'s first AC scans of component `component`.
  static AcBands ofScript(const ScanScript& script, int component);
};

// The symbols each band of one kind of component (luma, or both chroma
// components) codes, end-of-band runs included, and how its blocks use it.
struct AcBandCounts {
  std::array<SymbolCounts, kMaxAcBands> symbols{};
  std::array<uint64_t, kMaxAcBands> empty{};  // blocks with no level in the band
  std::array<uint64_t, kMaxAcBands> ended{};  // with none at its last position
  uint64_t blocks = 0;
  void add(const AcBandCounts& other);
};

// Counts one component's blocks in the order its scans send them, carrying
// end-of-band runs from block to block until flush().
class AcBandCounter {
 public:
  AcBandCounter(const AcBands& bands, AcBandCounts& counts);
  void add(const int16_t* block);  // natural order
  void flush();

 private:
  const AcBands* bands_;
  AcBandCounts* counts_;
  std::vector<BandCounter> counters_;
};

// What the trellis prices a block's AC levels at: per band, each symbol's
// code length, the cost of a band holding any level and of it ending before
// its last position (or holding none). Under end-of-band runs these are
// what a block adds at the margin: a level breaks its neighbours' run, an
// early end starts one the next block with a level breaks.
struct AcRateModel {
  AcBands bands;
  std::array<uint8_t, 64> bandOf{};  // each zigzag position's band
  std::array<std::array<uint8_t, 256>, kMaxAcBands> bits{};
  std::array<float, kMaxAcBands> enterBits{};
  std::array<float, kMaxAcBands> endBits{};

  // One run over 1..63 with these code lengths; absent symbols (0) get a
  // long code, so they are chosen only when clearly worth it.
  static AcRateModel oneScan(const std::array<uint8_t, 256>& lengths);
  static AcRateModel fromCounts(const SymbolCounts& counts);                        // one scan
  static AcRateModel fromCounts(const AcBands& bands, const AcBandCounts& counts);  // progressive

  // Bits of a quantised block's AC levels (natural order), amplitudes included.
  float blockBits(const int16_t* block) const;
};

// Adds the AC symbols of a quantised block (natural order) to `counts`, as a
// one-scan file codes them.
void countAcSymbols(const int16_t* block, SymbolCounts& counts);

}  // namespace vorlux::jpeg
