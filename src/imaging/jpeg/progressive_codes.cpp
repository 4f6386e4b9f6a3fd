#include "progressive_codes.h"

#include <bit>

#include "block_quantiser.h"
#include "zigzag_mask.h"

namespace vorlux::jpeg {
namespace {

constexpr size_t kZrl = 0xF0;
constexpr uint32_t kLongestEobRun = 0x7FFF;  // libjpeg sends a run this long at once

// The symbols of one first AC scan (one component, band first..last), in
// libjpeg's order: end-of-band runs carried from block to block.
class BandCounter {
 public:
  BandCounter(int first, int last) : first_(first), length_(last - first + 1) {}

  void add(const int16_t* block, uint64_t zigzagMask) {
    uint64_t band = (zigzagMask >> first_) & ((uint64_t(1) << length_) - 1);
    int previous = -1;
    for (; band; band &= band - 1) {
      const int position = std::countr_zero(band);
      int run = position - previous - 1;
      flushEobRun();
      for (; run > 15; run -= 16) ++counts_[kZrl];
      const int value = block[kZigzagToNatural[size_t(first_ + position)]];
      ++counts_[size_t((run << 4) | magnitudeBits(value))];
      previous = position;
    }
    if (previous != length_ - 1 && ++eobRun_ == kLongestEobRun) flushEobRun();
  }

  const SymbolCounts& finish() {
    flushEobRun();
    return counts_;
  }

 private:
  void flushEobRun() {
    if (eobRun_ == 0) return;
    ++counts_[size_t((std::bit_width(eobRun_) - 1) << 4)];
    eobRun_ = 0;
  }

  int first_, length_;
  uint32_t eobRun_ = 0;
  SymbolCounts counts_{};
};

bool countable(const jpeg_scan_info& scan, const PictureGeometry& geometry) {
  if (scan.Ah != 0 || scan.Al != 0) return false;
  if (scan.Ss == 0) return scan.Se == 0 && scan.comps_in_scan == geometry.components;
  return scan.comps_in_scan == 1 && scan.Ss <= scan.Se && scan.Se <= 63 &&
         scan.component_index[0] >= 0 && scan.component_index[0] < geometry.components;
}

}  // namespace

bool countProgressiveAcCodes(const CoefficientStore& store, const PictureGeometry& geometry,
                             const ScanScript& script, std::vector<ScanCodes>& out) {
  out.assign(size_t(script.count), ScanCodes{});
  for (int s = 0; s < script.count; ++s)
    if (!countable(script.scans[s], geometry)) return false;

  // One walk over each component's blocks feeds all of its bands. A first
  // scan of one component covers its own blocks only, not the MCU padding.
  for (int c = 0; c < geometry.components; ++c) {
    std::vector<int> scans;
    std::vector<BandCounter> counters;
    for (int s = 0; s < script.count; ++s) {
      const jpeg_scan_info& scan = script.scans[s];
      if (scan.Ss == 0 || scan.component_index[0] != c) continue;
      scans.push_back(s);
      counters.emplace_back(scan.Ss, scan.Se);
    }
    if (scans.empty()) continue;
    const ComponentGeometry& cg = geometry.component[c];
    for (int row = 0; row < cg.blocksDown; ++row)
      for (int column = 0; column < cg.blocksAcross; ++column) {
        const int16_t* block = store.block(c, row, column);
        const uint64_t mask = zigzagNonzeroMask(block);
        for (BandCounter& counter : counters) counter.add(block, mask);
      }
    const int table = c == 0 ? 0 : 1;
    for (size_t i = 0; i < scans.size(); ++i) {
      ScanCodes& codes = out[size_t(scans[i])];
      codes.uses[table] = true;
      codes.table[table] = optimalHuffmanTable(counters[i].finish());
    }
  }
  return true;
}

void setDcScanCodes(const ScanScript& script, const PictureGeometry& geometry,
                    const BaselineCodes& baseline, std::vector<ScanCodes>& out) {
  for (int s = 0; s < script.count && size_t(s) < out.size(); ++s) {
    if (script.scans[s].Ss != 0) continue;
    ScanCodes& codes = out[size_t(s)];
    codes.dc = true;
    for (int t = 0; t < std::min(2, geometry.components); ++t) {
      codes.uses[t] = true;
      codes.table[t] = baseline.dc[t];
    }
  }
}

}  // namespace vorlux::jpeg
