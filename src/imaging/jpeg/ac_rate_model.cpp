/*
 * Prices a block's AC levels in bits from symbol counts. For a progressive file, ofScript finds a
 * component's bands, AcBandCounter feeds each block to one BandCounter per band, and after flush()
 * fromCounts turns the totals into code lengths and shares of end-of-band runs. For a one-scan
 * file, countAcSymbols gathers the counts and oneScan builds the model. blockBits then adds up a
 * block's price from either model.
 */
#include "ac_rate_model.h"

#include <algorithm>

#include "zigzag_mask.h"

namespace vorlux::jpeg {
namespace {

constexpr uint8_t kAbsentSymbolBits = 16;
constexpr int kEob = 0x00, kZrl = 0xF0;

// Code lengths with absent symbols (0) given a long code, so that they are
// chosen only when clearly worth it.
std::array<uint8_t, 256> absentMadeLong(std::array<uint8_t, 256> lengths) {
  for (uint8_t& b : lengths)
    if (b == 0) b = kAbsentSymbolBits;
  return lengths;
}

// Needs m.bands set first. Position 0, the DC, lies in no band and keeps the value 0.
void fillBandOf(AcRateModel& m) {
  for (int b = 0; b < m.bands.count; ++b)
    for (int k = m.bands.first[size_t(b)]; k <= m.bands.last[size_t(b)]; ++k)
      m.bandOf[size_t(k)] = uint8_t(b);
}

}  // namespace

AcBands AcBands::ofScript(const ScanScript& script, int component) {
  AcBands bands;
  bands.count = 0;
  for (int s = 0; s < script.count && bands.count < kMaxAcBands; ++s) {
    const jpeg_scan_info& scan = script.scans[s];
    if (scan.Ss == 0 || scan.comps_in_scan != 1 || scan.component_index[0] != component) continue;
    // Kept in order of position, whatever the scans' order.
    size_t at = size_t(bands.count++);
    // Scans 6..63 and then 1..5: the second moves the first to slot 1 and takes slot 0.
    for (; at > 0 && bands.first[at - 1] > scan.Ss; --at) {
      bands.first[at] = bands.first[at - 1];
      bands.last[at] = bands.last[at - 1];
    }
    bands.first[at] = uint8_t(scan.Ss);
    bands.last[at] = uint8_t(scan.Se);
  }
  // Without a matching scan, the default single band 1..63 stands in.
  return bands.count ? bands : AcBands{};
}

// Both sides must have been counted with the same bands, as the sums go by band index.
void AcBandCounts::add(const AcBandCounts& other) {
  for (size_t b = 0; b < kMaxAcBands; ++b) {
    for (size_t s = 0; s < 256; ++s) symbols[b][s] += other.symbols[b][s];
    empty[b] += other.empty[b];
    ended[b] += other.ended[b];
  }
  blocks += other.blocks;
}

// Keeps pointers to `bands` and `counts`, so both must outlive the counter and stay where they
// are.
AcBandCounter::AcBandCounter(const AcBands& bands, AcBandCounts& counts)
    : bands_(&bands), counts_(&counts) {
  for (size_t b = 0; b < size_t(bands.count); ++b)
    counters_.emplace_back(bands.first[b], bands.last[b], counts.symbols[b]);
}

void AcBandCounter::add(const int16_t* block) {
  ++counts_->blocks;
  const uint64_t levels = zigzagNonzeroMask(block);
  for (size_t b = 0; b < size_t(bands_->count); ++b) {
    const int first = bands_->first[b], last = bands_->last[b];
    const uint64_t inBand = bandLevels(levels, first, last);
    counts_->empty[b] += inBand == 0;
    // Bit 0 is the band's first position, so for 1..5 a shift by 4 leaves the last one. An empty
    // band counts as ended too.
    counts_->ended[b] += (inBand >> (last - first)) == 0;
    counters_[b].add(block, levels);
  }
}

// Runs still open are not in the counts until this is called, so it belongs after the last block
// and before fromCounts.
void AcBandCounter::flush() {
  for (BandCounter& counter : counters_) counter.flush();
}

AcRateModel AcRateModel::oneScan(const std::array<uint8_t, 256>& lengths) {
  AcRateModel m;
  m.bits[0] = absentMadeLong(lengths);
  // enterBits stays 0: with an EOB per block, a level breaks no neighbour's run.
  m.endBits[0] = m.bits[0][kEob];
  fillBandOf(m);
  return m;
}

AcRateModel AcRateModel::fromCounts(const SymbolCounts& counts) {
  return oneScan(huffmanCodeLengths(counts));
}

AcRateModel AcRateModel::fromCounts(const AcBands& bands, const AcBandCounts& counts) {
  AcRateModel m;
  m.bands = bands;
  fillBandOf(m);
  // At least 1, so that counts without blocks do not divide by zero.
  const double blocks = double(std::max<uint64_t>(1, counts.blocks));
  for (size_t b = 0; b < size_t(bands.count); ++b) {
    m.bits[b] = absentMadeLong(huffmanCodeLengths(counts.symbols[b]));
    // The mean bits of one end-of-band run: its code and the bits after it.
    double runs = 0, runBits = 0;
    // Runs of 2^r to 2^(r+1) - 1 blocks share a symbol with r bits after it: 8..15 have r = 3. The
    // longest run, 0x7FFF, has r = 14.
    for (uint32_t r = 0; r < 15; ++r) {
      const size_t symbol = size_t(endOfBandRunSymbol(uint32_t(1) << r));
      const double n = double(counts.symbols[b][symbol]);
      runs += n;
      runBits += n * double(m.bits[b][symbol] + r);
    }
    const double perRun = runs > 0 ? runBits / runs : double(kAbsentSymbolBits);
    // Blocks' neighbours taken as independent: a level pays for a run when
    // the block before ended early; an early end pays for one when the
    // block after holds a level.
    const double endedShare = double(counts.ended[b]) / blocks;
    const double levelShare = 1.0 - double(counts.empty[b]) / blocks;
    // With 100 blocks, 60 ended, 30 empty and 6 bits per run, entering costs 3.6 bits and ending
    // 4.2.
    m.enterBits[b] = float(endedShare * perRun);
    m.endBits[b] = float(levelShare * perRun);
  }
  return m;
}

float AcRateModel::blockBits(const int16_t* block) const {
  const uint64_t levels = zigzagNonzeroMask(block);
  float total = 0;
  for (size_t b = 0; b < size_t(bands.count); ++b) {
    const int first = bands.first[b], last = bands.last[b];
    const uint64_t inBand = bandLevels(levels, first, last);
    if (inBand) total += enterBits[b];
    int previous = first - 1;
    for (uint64_t mask = inBand; mask; mask &= mask - 1) {
      const int k = first + std::countr_zero(mask);
      const int run = k - previous - 1;
      const int size = magnitudeBits(block[kZigzagToNatural[size_t(k)]]);
      // A run of 20 before a level of size 3 costs one ZRL for 16 zeros, the code of 0x43 and 3
      // amplitude bits.
      total += float((run >> 4) * bits[b][kZrl] + bits[b][size_t(((run & 15) << 4) | size)] + size);
      previous = k;
    }
    if (previous != last) total += endBits[b];
  }
  return total;
}

void countAcSymbols(const int16_t* block, SymbolCounts& counts) {
  int previous = 0;  // zigzag position of the last nonzero level so far
  // Bit 0 is the DC, which is coded apart.
  for (uint64_t mask = zigzagNonzeroMask(block) & ~uint64_t(1); mask; mask &= mask - 1) {
    const int k = std::countr_zero(mask);
    int run = k - previous - 1;
    // The symbol has four bits for the run: 35 zeros become two ZRLs and a run of 3.
    for (; run > 15; run -= 16) ++counts[kZrl];
    ++counts[size_t((run << 4) | magnitudeBits(block[kZigzagToNatural[size_t(k)]]))];
    previous = k;
  }
  // A level at 63 fills the block and needs no EOB; a block without AC levels gets just this one.
  if (previous != 63) ++counts[kEob];
}

}  // namespace vorlux::jpeg
