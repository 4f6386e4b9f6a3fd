#include "scan_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <memory>

#include "band_counter.h"
#include "baseline_codes.h"
#include "block_quantiser.h"
#include "huffman_code_lengths.h"
#include "imaging/imaging_context.h"
#include "progressive_codes.h"
#include "zigzag_mask.h"

namespace vorlux::jpeg {
namespace {

// The last zigzag position of each band a script may hold; a band starts one
// past an edge, or at 1. Fine where most of the coefficients are, coarse
// above; the splits other tools try are among them.
constexpr int kEdges[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                          12, 14, 16, 18, 20, 23, 26, 30, 35, 42, 63};
constexpr int kEdgeCount = int(std::size(kEdges));
constexpr int kBands = kEdgeCount * kEdgeCount;  // [start index][edge index], start <= edge
// Refinements are priced as one band from position 1 only: splitting them
// gained 0.01 % and cost as much counting as the first scans.
constexpr int kRefinementStarts = 1;
constexpr int kShifts = 4;  // point transforms 0..3
// libjpeg sends a refinement scan's end-of-band run once the correction bits
// it holds back for it pass this many.
constexpr uint32_t kMostHeldBits = 1000 - 64 + 1;
constexpr int kZrl = 0xF0;

constexpr int startOf(int j) { return j == 0 ? 1 : kEdges[j - 1] + 1; }

// Bits lo..hi (none when hi < lo).
constexpr uint64_t bitsBetween(int lo, int hi) {
  if (hi < lo) return 0;
  return ((uint64_t(2) << hi) - 1) & ~((uint64_t(1) << lo) - 1);
}

// Set bits, without the library call std::popcount makes on processors
// that may lack the instruction.
inline int bitCount(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555u;
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return int((v * 0x0101010101010101u) >> 56);
}

struct Grid {
  uint8_t startsUpTo[64]{};     // how many band starts are <= p
  uint8_t edgeAtOrAfter[65]{};  // index of the first edge >= p
};

constexpr Grid kGrid = [] {
  Grid g;
  for (int p = 0; p < 64; ++p)
    for (int j = 0; j < kEdgeCount; ++j) g.startsUpTo[p] += startOf(j) <= p;
  for (int p = 0; p <= 64; ++p) {
    int e = 0;
    while (e < kEdgeCount && kEdges[e] < p) ++e;
    g.edgeAtOrAfter[p] = uint8_t(e);
  }
  return g;
}();

using Tally = std::array<uint32_t, 256>;

void sendRun(Tally& t, uint32_t run) {
  for (; run >= kLongestEobRun; run -= kLongestEobRun)
    ++t[size_t(endOfBandRunSymbol(kLongestEobRun))];
  if (run) ++t[size_t(endOfBandRunSymbol(run))];
}

// Adds `delta` times the symbols of a coefficient of magnitude category
// `category` after `run` zeros: sixteen at a time in ZRLs, then the rest.
inline void addRun(Tally& t, int run, int category, uint32_t delta) {
  t[size_t(((run & 15) << 4) | category)] += delta;
  if (run >= 16) t[kZrl] += delta * uint32_t(run >> 4);
}

// The symbols of every band of the grid, for one component's first scans at
// point transform `shift` or its refinement scans of bit `shift`, counted as
// libjpeg's encoder sends them. A coefficient's symbol is the same in every
// band that starts at or below the coefficient before it, so those are
// counted once per band start as a difference and summed at the end;
// end-of-band runs, which depend on both edges, are followed band by band,
// and only in the blocks that have something in the band. Refinements are
// counted from the first start only, the one they are priced from.
class BandTally {
 public:
  BandTally(bool refinement, int shift)
      : refinement_(refinement),
        shift_(shift),
        starts_(refinement ? kRefinementStarts : kEdgeCount),
        counts_(size_t(starts_ * kEdgeCount)),
        startDifference_(size_t(starts_ * kEdgeCount)),
        atEdge_(size_t(starts_ * kEdgeCount)),
        runs_(size_t(starts_ * kEdgeCount)) {}

  void add(const int16_t* block, uint64_t zigzagMask) {
    uint64_t seen = 0, held = 0;  // at this point transform; already nonzero before it
    for (uint64_t bits = zigzagMask & ~uint64_t(1); bits; bits &= bits - 1) {
      const int p = std::countr_zero(bits);
      const unsigned magnitude = unsigned(std::abs(block[kZigzagToNatural[size_t(p)]]));
      if (magnitude >> shift_) seen |= uint64_t(1) << p;
      if (magnitude >> (shift_ + 1)) held |= uint64_t(1) << p;
    }
    if (refinement_)
      addRefinement(seen & ~held, held, ~seen & ~uint64_t(1));
    else
      addFirst(block, seen);
    ++blocks_;
  }

  // Ends every band's last run and sums the counts; add() no more after it.
  void finish() {
    for (int j = 0; j < starts_; ++j)
      for (int e = j; e < kEdgeCount; ++e) {
        EobRun& run = runs_[size_t(j * kEdgeCount + e)];
        Tally& t = counts_[size_t(j * kEdgeCount + e)];
        if (refinement_) {
          addEmptyBlocks(run, blocks_ - run.last - 1, t);
          flush(run, t);
        } else {
          sendRun(t, uint32_t(blocks_ - run.last - 1) + run.endsWithEob);
        }
      }
    for (int e = 0; e < kEdgeCount; ++e) {
      Tally carried{};
      for (int j = 0; j < starts_; ++j) {
        for (size_t s = 0; s < 256; ++s)
          carried[s] += startDifference_[size_t(j * kEdgeCount + e)][s];
        if (j > e) continue;
        Tally& at = atEdge_[size_t(j * kEdgeCount + e)];
        for (size_t s = 0; s < 256; ++s) at[s] += carried[s];
      }
    }
    for (int j = 0; j < starts_; ++j) {
      Tally sum{};
      for (int e = j; e < kEdgeCount; ++e) {
        const Tally& at = atEdge_[size_t(j * kEdgeCount + e)];
        Tally& t = counts_[size_t(j * kEdgeCount + e)];
        for (size_t s = 0; s < 256; ++s) t[s] += sum[s] += at[s];
      }
    }
    startDifference_.clear();
    startDifference_.shrink_to_fit();
    atEdge_.clear();
    atEdge_.shrink_to_fit();
    runs_.clear();
    runs_.shrink_to_fit();
  }

  // The band from start index j to edge index e (j <= e, j below the starts counted).
  SymbolCounts counts(int j, int e) const {
    SymbolCounts out;
    const Tally& t = counts_[size_t(j * kEdgeCount + e)];
    std::copy(t.begin(), t.end(), out.begin());
    return out;
  }
  // The bits a refinement scan of the band sends as they are: one for each
  // coefficient nonzero before it.
  uint64_t correctionBits(int j, int e) const {
    uint64_t bits = 0;
    for (int p = startOf(j); p <= kEdges[e]; ++p) bits += held_[size_t(p)];
    return bits;
  }

 private:
  struct EobRun {
    int64_t last = -1;         // the last block that had something in the band
    uint32_t endsWithEob = 0;  // first scans: whether that block ended the band early
    uint32_t run = 0;          // refinements: the run waiting to be sent
    uint32_t heldBits = 0;     // and the correction bits held back for it
  };

  void addFirst(const int16_t* block, uint64_t seen) {
    int previous = 0;
    for (uint64_t bits = seen; bits; bits &= bits - 1) {
      const int p = std::countr_zero(bits);
      const int magnitude = magnitudeBits(block[kZigzagToNatural[size_t(p)]]) - shift_;
      addCoefficient<kEdgeCount>(p, previous, magnitude, [&](int from) { return p - from; });
      previous = p;
    }
    const int64_t b = blocks_;
    for (int j = 0; j < kEdgeCount; ++j) {
      const int start = startOf(j);
      const uint64_t from = seen >> start;
      if (!from) break;  // nothing here nor in any later start
      const int first = start + std::countr_zero(from);
      for (int e = kGrid.edgeAtOrAfter[first]; e < kEdgeCount; ++e) {
        EobRun& run = runs_[size_t(j * kEdgeCount + e)];
        sendRun(counts_[size_t(j * kEdgeCount + e)], uint32_t(b - run.last - 1) + run.endsWithEob);
        run.last = b;
        run.endsWithEob = (seen >> kEdges[e] & 1) ^ 1;
      }
    }
  }

  // A refinement scan codes the coefficients that become nonzero at this bit
  // (`fresh`) after runs of the zero ones (`zero`) only; the ones nonzero
  // before (`held`) send a correction bit each after the next symbol.
  void addRefinement(uint64_t fresh, uint64_t held, uint64_t zero) {
    int previous = 0;
    for (uint64_t bits = fresh; bits; bits &= bits - 1) {
      const int p = std::countr_zero(bits);
      addCoefficient<kRefinementStarts>(
          p, previous, 1, [&](int from) { return bitCount(zero & bitsBetween(from, p - 1)); });
      previous = p;
    }
    for (uint64_t bits = held; bits; bits &= bits - 1) ++held_[size_t(std::countr_zero(bits))];
    const int64_t b = blocks_;
    const uint64_t busy = fresh | held;
    for (int j = 0; j < kRefinementStarts; ++j) {
      const int start = startOf(j);
      const uint64_t from = busy >> start;
      if (!from) break;
      const int first = start + std::countr_zero(from);
      for (int e = kGrid.edgeAtOrAfter[first]; e < kEdgeCount; ++e) {
        EobRun& run = runs_[size_t(j * kEdgeCount + e)];
        Tally& t = counts_[size_t(j * kEdgeCount + e)];
        addEmptyBlocks(run, b - run.last - 1, t);
        run.last = b;
        const uint64_t band = bitsBetween(start, kEdges[e]);
        const uint64_t freshHere = fresh & band;
        if (freshHere) flush(run, t);
        if (fresh >> kEdges[e] & 1) continue;  // the band's last coefficient ends it
        const int lastFresh = freshHere ? 63 - std::countl_zero(freshHere) : start - 1;
        run.heldBits += unsigned(bitCount(held & band & ~bitsBetween(0, lastFresh)));
        if (++run.run == kLongestEobRun || run.heldBits > kMostHeldBits) flush(run, t);
      }
    }
  }

  // The symbols of the coefficient at p, the one before it in the block at
  // `previous` (0: none): for starts at or below `previous` its run is the
  // same, for the starts after it `runFrom(start)`. Only the first `kStarts`
  // starts are counted.
  template <int kStarts, class RunFrom>
  void addCoefficient(int p, int previous, int magnitude, RunFrom&& runFrom) {
    const int edge = kGrid.edgeAtOrAfter[p];
    const int below = kGrid.startsUpTo[previous];
    if (below > 0) {
      const int run = runFrom(previous + 1);
      addRun(startDifference_[size_t(edge)], run, magnitude, 1);
      if (below < kStarts)
        addRun(startDifference_[size_t(below * kEdgeCount + edge)], run, magnitude, uint32_t(-1));
    }
    const int starts = std::min<int>(kGrid.startsUpTo[p], kStarts);
    for (int j = below; j < starts; ++j)
      addRun(atEdge_[size_t(j * kEdgeCount + edge)], runFrom(startOf(j)), magnitude, 1);
  }

  static void flush(EobRun& run, Tally& t) {
    if (run.run) ++t[size_t(endOfBandRunSymbol(run.run))];
    run.run = 0;
    run.heldBits = 0;
  }

  // Blocks with nothing in the band: each ends it at once, holding no bit.
  static void addEmptyBlocks(EobRun& run, int64_t count, Tally& t) {
    while (count > 0 && run.run + count >= kLongestEobRun) {
      count -= kLongestEobRun - run.run;
      ++t[size_t(endOfBandRunSymbol(kLongestEobRun))];
      run.run = 0;
      run.heldBits = 0;
    }
    run.run += uint32_t(count);
  }

  bool refinement_;
  int shift_;
  int starts_;  // the band starts counted, the first ones of the grid
  int64_t blocks_ = 0;
  std::vector<Tally> counts_;  // [start index * kEdgeCount + edge index]
  // Per start index and edge, the symbols of coefficients that first reach
  // that edge: as a difference over the start index, or for one start alone.
  std::vector<Tally> startDifference_;
  std::vector<Tally> atEdge_;
  std::vector<EobRun> runs_;
  std::array<uint64_t, 64> held_{};
};

uint64_t bandBytes(const SymbolCounts& counts, uint64_t correctionBits) {
  const AcScanSize size = acScanSize(counts);
  return (size.bits + correctionBits + 7) / 8 + size.fixedBytes;
}

// The cheapest partitions of every stretch of the AC band between two
// boundaries of the grid into its bands. Boundary i is the end of the
// bands up to edge i - 1 (0: before position 1); band (j, e) takes
// boundary j to e + 1.
struct Partitions {
  uint64_t bytes[kEdgeCount + 1][kEdgeCount + 1];  // [from][to], from <= to
  int8_t lastStart[kEdgeCount + 1][kEdgeCount + 1];

  explicit Partitions(const std::vector<uint64_t>& bandCost) {
    for (int from = 0; from <= kEdgeCount; ++from) {
      bytes[from][from] = 0;
      for (int to = from + 1; to <= kEdgeCount; ++to) {
        bytes[from][to] = UINT64_MAX;
        for (int j = from; j < to; ++j) {
          const uint64_t band = bandCost[size_t(j * kEdgeCount + to - 1)];
          if (band == UINT64_MAX || bytes[from][j] == UINT64_MAX) continue;
          const uint64_t cost = bytes[from][j] + band;
          if (cost < bytes[from][to]) bytes[from][to] = cost, lastStart[from][to] = int8_t(j);
        }
      }
    }
  }

  // The bands, lowest first, as start and edge indices.
  std::vector<std::pair<int, int>> bands(int from, int to) const {
    std::vector<std::pair<int, int>> out;
    for (; to > from; to = lastStart[from][to]) out.emplace_back(lastStart[from][to], to - 1);
    std::reverse(out.begin(), out.end());
    return out;
  }
};

struct Pass {
  std::unique_ptr<BandTally> tally;
  std::vector<uint64_t> bandCost;  // [start index * kEdgeCount + edge index]
  std::unique_ptr<Partitions> partitions;
};

struct ComponentPasses {
  // [shift]: first scans at that point transform, refinements of that bit.
  Pass first[kShifts];
  Pass refinement[kShifts - 1];
};

void countPass(const CoefficientStore& store, const PictureGeometry& geometry, int c, Pass& pass,
               bool refinement, int shift) {
  pass.tally = std::make_unique<BandTally>(refinement, shift);
  BandTally& tally = *pass.tally;
  forEachBlockWithMask(store, geometry, c, [&](const int16_t* block, uint64_t mask) {
    tally.add(block, mask);
    return true;
  });
  tally.finish();
  pass.bandCost.assign(kBands, UINT64_MAX);
  for (int j = 0; j < (refinement ? kRefinementStarts : kEdgeCount); ++j)
    for (int e = j; e < kEdgeCount; ++e)
      pass.bandCost[size_t(j * kEdgeCount + e)] =
          bandBytes(tally.counts(j, e), refinement ? tally.correctionBits(j, e) : 0);
  pass.partitions = std::make_unique<Partitions>(pass.bandCost);
}

uint64_t dcBits(const SymbolCounts& counts) {
  const std::array<uint8_t, 256> lengths = huffmanCodeLengths(counts);
  uint64_t bits = 0;
  for (size_t s = 0; s < 256; ++s) bits += counts[s] * (lengths[s] + s);
  return bits;
}

uint64_t tableBytes(const SymbolCounts& counts) {
  return 21 + uint64_t(std::count_if(counts.begin(), counts.end(), [](uint64_t n) { return n; }));
}

SymbolCounts sum(const SymbolCounts& a, const SymbolCounts& b) {
  SymbolCounts out;
  for (size_t s = 0; s < 256; ++s) out[s] = a[s] + b[s];
  return out;
}

// DC difference categories of component c in its own blocks' order, as a
// scan of it alone codes them.
SymbolCounts ownOrderDc(const CoefficientStore& store, const PictureGeometry& geometry, int c) {
  SymbolCounts counts{};
  const ComponentGeometry& cg = geometry.component[c];
  int last = 0;
  for (int row = 0; row < cg.blocksDown; ++row)
    for (int col = 0; col < cg.blocksAcross; ++col) {
      const int value = store.block(c, row, col)[0];
      ++counts[size_t(magnitudeBits(value - last))];
      last = value;
    }
  return counts;
}

// DC difference categories of component c as the scan of all components
// codes them: MCU by MCU, with the dummy blocks that fill partial MCUs.
SymbolCounts interleavedDc(const CoefficientStore& store, const PictureGeometry& geometry, int c) {
  const ComponentGeometry& cg = geometry.component[c];
  std::vector<int16_t> levels;
  levels.reserve(size_t(cg.blocksAcross) * size_t(cg.blocksDown));
  for (int row = 0; row < cg.blocksDown; ++row)
    for (int col = 0; col < cg.blocksAcross; ++col) levels.push_back(store.block(c, row, col)[0]);
  return countComponentDc(levels, geometry, c).categories;
}

// Everything counted of one picture.
struct PictureTallies {
  int components = 0;
  std::vector<ComponentPasses> passes;
  SymbolCounts ownDc[3]{};          // each component alone
  SymbolCounts lumaDcWithChroma{};  // luma in a scan with the chroma
};

PictureTallies countEverything(const ImagingContext& context, const CoefficientStore& store,
                               const PictureGeometry& geometry) {
  PictureTallies t;
  t.components = geometry.components;
  t.passes.resize(size_t(t.components));
  constexpr int kPassesPerComponent = 2 * kShifts - 1;
  context.runTasks(unsigned(t.components * kPassesPerComponent + 1), [&](unsigned task) {
    if (task == unsigned(t.components * kPassesPerComponent)) {
      for (int c = 0; c < t.components; ++c) t.ownDc[c] = ownOrderDc(store, geometry, c);
      if (t.components == 3) t.lumaDcWithChroma = interleavedDc(store, geometry, 0);
      return;
    }
    const int c = int(task) / kPassesPerComponent, pass = int(task) % kPassesPerComponent;
    ComponentPasses& p = t.passes[size_t(c)];
    if (pass < kShifts)
      countPass(store, geometry, c, p.first[pass], false, pass);
    else
      countPass(store, geometry, c, p.refinement[pass - kShifts], true, pass - kShifts);
  });
  return t;
}

int edgeIndex(int position) {
  const int e = kGrid.edgeAtOrAfter[std::clamp(position, 0, 64)];
  return e < kEdgeCount && kEdges[e] == position ? e : -1;
}

// The codes of `scan` and the bytes it takes, or false when it is not one
// the tallies hold: a DC scan with successive approximation, or an AC band
// off the grid.
bool codesOf(const PictureTallies& t, const jpeg_scan_info& scan, ScanCodes& codes,
             uint64_t& bytes) {
  codes = ScanCodes{};
  if (scan.comps_in_scan < 1 || scan.comps_in_scan > t.components) return false;
  for (int i = 0; i < scan.comps_in_scan; ++i)
    if (scan.component_index[i] < 0 || scan.component_index[i] >= t.components ||
        (i > 0 && scan.component_index[i] <= scan.component_index[i - 1]))
      return false;
  if (scan.Ss == 0) {
    if (scan.Se != 0 || scan.Ah != 0 || scan.Al != 0) return false;
    codes.dc = true;
    SymbolCounts tables[2]{};
    for (int i = 0; i < scan.comps_in_scan; ++i) {
      const int c = scan.component_index[i];
      const bool withChroma = c == 0 && scan.comps_in_scan > 1;
      SymbolCounts& table = tables[c == 0 ? 0 : 1];
      table = sum(table, withChroma ? t.lumaDcWithChroma : t.ownDc[c]);
      codes.uses[c == 0 ? 0 : 1] = true;
    }
    uint64_t bits = 0;
    bytes = 8 + 2 * uint64_t(scan.comps_in_scan);
    for (int i = 0; i < 2; ++i)
      if (codes.uses[i]) {
        codes.table[i] = optimalHuffmanTable(tables[i]);
        bits += dcBits(tables[i]);
        bytes += tableBytes(tables[i]);
      }
    bytes += (bits + 7) / 8;
    return true;
  }
  const int j = kGrid.startsUpTo[std::clamp(scan.Ss, 0, 63)] - 1, e = edgeIndex(scan.Se);
  if (scan.comps_in_scan != 1 || j < 0 || startOf(j) != scan.Ss || e < j) return false;
  const ComponentPasses& p = t.passes[size_t(scan.component_index[0])];
  const bool refinement = scan.Ah != 0;
  if (refinement ? scan.Ah != scan.Al + 1 || scan.Al >= kShifts - 1 || j >= kRefinementStarts
                 : scan.Al < 0 || scan.Al >= kShifts)
    return false;
  const BandTally& tally = refinement ? *p.refinement[scan.Al].tally : *p.first[scan.Al].tally;
  const SymbolCounts counts = tally.counts(j, e);
  const int table = scan.component_index[0] == 0 ? 0 : 1;
  codes.uses[table] = true;
  codes.table[table] = optimalHuffmanTable(counts);
  bytes = bandBytes(counts, refinement ? tally.correctionBits(j, e) : 0);
  return true;
}

jpeg_scan_info scanOf(std::initializer_list<int> components, int ss, int se, int ah, int al) {
  jpeg_scan_info scan{};
  for (int c : components) scan.component_index[scan.comps_in_scan++] = c;
  scan.Ss = ss;
  scan.Se = se;
  scan.Ah = ah;
  scan.Al = al;
  return scan;
}

// The cheapest way to send the DC levels: one scan for all components, or
// luma alone and the chroma in one scan or two.
std::vector<jpeg_scan_info> cheapestDcScans(const PictureTallies& t) {
  if (t.components == 1) return {scanOf({0}, 0, 0, 0, 0)};
  const std::vector<jpeg_scan_info> ways[] = {
      {scanOf({0, 1, 2}, 0, 0, 0, 0)},
      {scanOf({0}, 0, 0, 0, 0), scanOf({1, 2}, 0, 0, 0, 0)},
      {scanOf({0}, 0, 0, 0, 0), scanOf({1}, 0, 0, 0, 0), scanOf({2}, 0, 0, 0, 0)},
  };
  size_t best = 0;
  uint64_t bestBytes = UINT64_MAX;
  for (size_t i = 0; i < std::size(ways); ++i) {
    uint64_t bytes = 0, scanBytes = 0;
    ScanCodes codes;
    for (const jpeg_scan_info& scan : ways[i]) {
      codesOf(t, scan, codes, scanBytes);
      bytes += scanBytes;
    }
    if (bytes < bestBytes) best = i, bestBytes = bytes;
  }
  return ways[best];
}

void addBands(const std::vector<std::pair<int, int>>& bands, int c, int ah, int al,
              std::vector<jpeg_scan_info>& out) {
  for (const auto& [j, e] : bands) out.push_back(scanOf({c}, startOf(j), kEdges[e], ah, al));
}

// How one component's AC goes: the boundaries below which its first scans
// drop 1, 2, 3 bits (none above 1..3 more than below), each stretch split
// into bands as cheaply as it can be, and each bit refined up to where it
// was dropped.
struct Layering {
  int below[kShifts] = {kEdgeCount, 0, 0, 0};  // [bits dropped]: [0] is the whole band
  uint64_t bytes = UINT64_MAX;
};

Layering cheapestLayering(const ComponentPasses& p) {
  Layering best;
  const auto first = [&](int shift) -> const Partitions& { return *p.first[shift].partitions; };
  const auto refined = [&](int shift) -> const Partitions& {
    return *p.refinement[shift].partitions;
  };
  for (int one = 0; one <= kEdgeCount; ++one)
    for (int two = 0; two <= one; ++two)
      for (int three = 0; three <= two; ++three) {
        const uint64_t bytes = first(3).bytes[0][three] + first(2).bytes[three][two] +
                               first(1).bytes[two][one] + first(0).bytes[one][kEdgeCount] +
                               refined(2).bytes[0][three] + refined(1).bytes[0][two] +
                               refined(0).bytes[0][one];
        if (bytes < best.bytes) best = {{kEdgeCount, one, two, three}, bytes};
      }
  return best;
}

bool countInto(const PictureTallies& t, std::vector<jpeg_scan_info> scans, SearchedScript& out) {
  out = SearchedScript{};
  out.scans = std::move(scans);
  out.codes.resize(out.scans.size());
  for (size_t s = 0; s < out.scans.size(); ++s) {
    uint64_t bytes = 0;
    if (!codesOf(t, out.scans[s], out.codes[s], bytes)) return false;
    out.bytes += bytes;
  }
  return true;
}

std::vector<jpeg_scan_info> layeredScript(const PictureTallies& t) {
  std::vector<jpeg_scan_info> scans = cheapestDcScans(t);
  std::vector<Layering> layerings;
  for (int c = 0; c < t.components; ++c) {
    const ComponentPasses& p = t.passes[size_t(c)];
    const Layering& l = layerings.emplace_back(cheapestLayering(p));
    for (int shift = kShifts - 1; shift >= 0; --shift) {
      const int from = shift + 1 < kShifts ? l.below[shift + 1] : 0;
      addBands(p.first[shift].partitions->bands(from, l.below[shift]), c, 0, shift, scans);
    }
  }
  // The refinements after all first scans, the highest bits first.
  for (int shift = kShifts - 2; shift >= 0; --shift)
    for (int c = 0; c < t.components; ++c)
      addBands(t.passes[size_t(c)].refinement[shift].partitions->bands(
                   0, layerings[size_t(c)].below[shift + 1]),
               c, shift + 1, shift, scans);
  return scans;
}

// The narrower family other tools search: one point transform for the
// luma and one for both chroma components, the AC band whole or split once
// at one of a few frequencies (the same for both chroma components), every
// refinement over the whole band.
std::vector<jpeg_scan_info> splitOnceScript(const PictureTallies& t) {
  constexpr int kSplits[] = {0, 2, 5, 8, 12, 18};  // 0: not split
  const int whole = kEdgeCount - 1;
  const auto firstBands = [&](int split) {
    if (split == 0) return std::vector<std::pair<int, int>>{{0, whole}};
    const int e = edgeIndex(split);
    return std::vector<std::pair<int, int>>{{0, e}, {e + 1, whole}};
  };
  const auto bytesOf = [&](int c, int shift, int split) {
    const ComponentPasses& p = t.passes[size_t(c)];
    uint64_t bytes = 0;
    for (const auto& [j, e] : firstBands(split))
      bytes += p.first[shift].bandCost[size_t(j * kEdgeCount + e)];
    for (int bit = 0; bit < shift; ++bit) bytes += p.refinement[bit].bandCost[size_t(whole)];
    return bytes;
  };
  int shift[2] = {}, split[2] = {};  // luma, chroma
  for (int group = 0; group < std::min(2, t.components); ++group) {
    uint64_t best = UINT64_MAX;
    for (int l = 0; l < (group == 0 ? kShifts : kShifts - 1); ++l)
      for (int s : kSplits) {
        const uint64_t bytes = group == 0 ? bytesOf(0, l, s) : bytesOf(1, l, s) + bytesOf(2, l, s);
        if (bytes < best) best = bytes, shift[group] = l, split[group] = s;
      }
  }
  std::vector<jpeg_scan_info> scans = cheapestDcScans(t);
  for (int c = 0; c < t.components; ++c)
    addBands(firstBands(split[c ? 1 : 0]), c, 0, shift[c ? 1 : 0], scans);
  for (int bit = kShifts - 2; bit >= 0; --bit)
    for (int c = 0; c < t.components; ++c)
      if (bit < shift[c ? 1 : 0]) addBands({{0, whole}}, c, bit + 1, bit, scans);
  return scans;
}

bool sameScans(const std::vector<jpeg_scan_info>& a, const std::vector<jpeg_scan_info>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const jpeg_scan_info& x, const jpeg_scan_info& y) {
                      return x.comps_in_scan == y.comps_in_scan && x.Ss == y.Ss && x.Se == y.Se &&
                             x.Ah == y.Ah && x.Al == y.Al &&
                             std::equal(x.component_index, x.component_index + x.comps_in_scan,
                                        y.component_index);
                    });
}

}  // namespace

std::vector<SearchedScript> searchScanScripts(const ImagingContext& context,
                                              const CoefficientStore& store,
                                              const PictureGeometry& geometry) {
  const PictureTallies t = countEverything(context, store, geometry);
  std::vector<SearchedScript> out(1);
  countInto(t, layeredScript(t), out[0]);
  std::vector<jpeg_scan_info> narrow = splitOnceScript(t);
  if (!sameScans(narrow, out[0].scans)) countInto(t, std::move(narrow), out.emplace_back());
  return out;
}

bool countGridScript(const ImagingContext& context, const CoefficientStore& store,
                     const PictureGeometry& geometry, const ScanScript& script,
                     SearchedScript& out) {
  const PictureTallies t = countEverything(context, store, geometry);
  return countInto(t, {script.scans, script.scans + script.count}, out);
}

}  // namespace vorlux::jpeg
