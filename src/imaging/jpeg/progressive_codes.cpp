/*
 * Builds Huffman tables for the AC scans of progressive scripts by counting symbols over the
 * stored coefficients. Scripts that countableScan accepts have their bands pooled, so that one
 * walk per component serves them together; acScanSize then prices the bands, the cheapest script
 * wins and its tables go into one ScanCodes per scan. The DC entries stay empty until
 * setDcScanCodes fills them, which has to come after the counting because counting resets the
 * vector.
 */
#include "progressive_codes.h"

#include <algorithm>
#include <bit>

#include "band_counter.h"
#include "huffman_code_lengths.h"
#include "zigzag_mask.h"

namespace vorlux::jpeg {
namespace {

bool countable(const ScanScript& script, const PictureGeometry& geometry) {
  for (int s = 0; s < script.count; ++s)
    if (!countableScan(script.scans[s], geometry)) return false;
  return true;
}

// The symbols of one component's band.
struct Band {
  int component, first, last;
  SymbolCounts counts{};
  bool is(const jpeg_scan_info& scan) const {
    return component == scan.component_index[0] && first == scan.Ss && last == scan.Se;
  }
};

// Every AC band the scripts name, each counted once: one walk over each
// component's blocks feeds all of its bands. A first scan of one component
// covers its own blocks only, not the MCU padding.
std::vector<Band> countBands(const CoefficientStore& store, const PictureGeometry& geometry,
                             std::span<const ScanScript> scripts) {
  std::vector<Band> bands;
  for (const ScanScript& script : scripts)
    for (int s = 0; s < script.count; ++s) {
      const jpeg_scan_info& scan = script.scans[s];
      if (scan.Ss == 0) continue;
      // The two colour scripts name 12 AC scans but only 9 different bands, since their three luma
      // bands agree.
      if (std::none_of(bands.begin(), bands.end(), [&](const Band& b) { return b.is(scan); }))
        bands.push_back(Band{scan.component_index[0], scan.Ss, scan.Se});
    }
  for (int c = 0; c < geometry.components; ++c) {
    std::vector<BandCounter> counters;
    // Each counter adds into its band's counts, so `bands` must not grow or be reordered while the
    // counters live.
    for (Band& band : bands)
      if (band.component == c) counters.emplace_back(band.first, band.last, band.counts);
    if (counters.empty()) continue;
    forEachBlockWithMask(store, geometry, c, [&](const int16_t* block, uint64_t mask) {
      for (BandCounter& counter : counters) counter.add(block, mask);
      return true;
    });
    // An end-of-band run may still be open after the last block, and its symbol must reach the
    // counts before they are priced.
    for (BandCounter& counter : counters) counter.flush();
  }
  return bands;
}

// The scan must be an AC scan of a script given to countBands, or there is no band to find.
const SymbolCounts& countsOf(const std::vector<Band>& bands, const jpeg_scan_info& scan) {
  return std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return b.is(scan); })
      ->counts;
}

uint64_t scanBytes(const SymbolCounts& counts) {
  const AcScanSize size = acScanSize(counts);
  // The scan's last byte is filled up, so the bits round up: 1001 bits take 126 bytes.
  return (size.bits + 7) / 8 + size.fixedBytes;
}

}  // namespace

bool countableScan(const jpeg_scan_info& scan, const PictureGeometry& geometry) {
  if (scan.Ah != 0 || scan.Al != 0) return false;
  if (scan.Ss == 0) return scan.Se == 0 && scan.comps_in_scan == geometry.components;
  return scan.comps_in_scan == 1 && scan.Ss <= scan.Se && scan.Se <= 63 &&
         scan.component_index[0] >= 0 && scan.component_index[0] < geometry.components;
}

bool countProgressiveAcCodes(const CoefficientStore& store, const PictureGeometry& geometry,
                             const ScanScript& script, std::vector<ScanCodes>& out) {
  if (countSmallestProgressiveScript(store, geometry, {&script, 1}, out) == 0) return true;
  // A refused script leaves `out` untouched above, so it is reset here to one empty entry per
  // scan.
  out.assign(size_t(script.count), ScanCodes{});
  return false;
}

int countSmallestProgressiveScript(const CoefficientStore& store, const PictureGeometry& geometry,
                                   std::span<const ScanScript> candidates,
                                   std::vector<ScanCodes>& out) {
  std::vector<ScanScript> counted;
  std::vector<int> index;  // of each counted script in `candidates`
  for (size_t i = 0; i < candidates.size(); ++i)
    if (countable(candidates[i], geometry)) {
      counted.push_back(candidates[i]);
      index.push_back(int(i));
    }
  if (counted.empty()) return -1;
  const std::vector<Band> bands = countBands(store, geometry, counted);
  size_t best = 0;
  uint64_t bestBytes = 0;
  for (size_t i = 0; i < counted.size(); ++i) {
    uint64_t bytes = 0;
    for (int s = 0; s < counted[i].count; ++s)
      if (counted[i].scans[s].Ss != 0) bytes += scanBytes(countsOf(bands, counted[i].scans[s]));
    // bestBytes starts at 0, so the first script has to be taken without comparing.
    if (i == 0 || bytes < bestBytes) best = i, bestBytes = bytes;
  }
  const ScanScript& script = counted[best];
  out.assign(size_t(script.count), ScanCodes{});
  for (int s = 0; s < script.count; ++s) {
    const jpeg_scan_info& scan = script.scans[s];
    if (scan.Ss == 0) continue;
    // Both chroma components use slot 1; their AC scans are separate, so each still gets a code of
    // its own.
    const int table = scan.component_index[0] == 0 ? 0 : 1;
    out[size_t(s)].uses[table] = true;
    out[size_t(s)].table[table] = optimalHuffmanTable(countsOf(bands, scan));
  }
  return index[best];
}

AcScanSize acScanSize(const SymbolCounts& counts) {
  const std::array<uint8_t, 256> lengths = huffmanCodeLengths(counts);
  AcScanSize size{0, 10 + 21};
  for (size_t s = 0; s < 256; ++s) {
    if (counts[s] == 0) continue;
    ++size.fixedBytes;
    // Symbol 0x23 is a run of 2 zeros and a 3-bit magnitude, so 3 bits follow its code. With
    // magnitude 0 the run is an end-of-band length: 0x50 is followed by 5 bits. 0xF0, sixteen
    // zeros, has none.
    const uint64_t magnitude = s & 15, run = s >> 4;
    const uint64_t extra = magnitude ? magnitude : (run < 15 ? run : 0);
    size.bits += counts[s] * (lengths[s] + extra);
  }
  return size;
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
