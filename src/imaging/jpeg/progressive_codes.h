#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "coefficient_store.h"
#include "huffman_code_lengths.h"
#include "jpeg_file_writer.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// Whether the encoder counts this scan itself: a first scan without
// successive approximation (Ah = Al = 0), the DC scan over every component
// or an AC band of one.
bool countableScan(const jpeg_scan_info& scan, const PictureGeometry& geometry);

// Counts, for every AC scan of `script`, the symbols libjpeg's counting pass
// would count over `store` and builds the optimal codes from them, so libjpeg
// writes the file without counting. Counts first scans without successive
// approximation only (Ah = Al = 0), with the DC scan over every component;
// returns false, leaving the counting to libjpeg, for any other script. No
// DC level is read: the DC scan's codes come from setDcScanCodes once the
// DC levels are final.
bool countProgressiveAcCodes(const CoefficientStore& store, const PictureGeometry& geometry,
                             const ScanScript& script, std::vector<ScanCodes>& out);

// Counts each of `candidates` as above (a band that several name once) and
// keeps in `out` the codes of the one whose AC scans take the fewest bytes,
// the first on a tie. Returns its index, or -1 when none can be counted.
int countSmallestProgressiveScript(const CoefficientStore& store, const PictureGeometry& geometry,
                                   std::span<const ScanScript> candidates,
                                   std::vector<ScanCodes>& out);

// What an AC scan with these symbols takes: its codes and the bits after
// them (a coefficient's magnitude, an end-of-band run's length), and the
// bytes of its header (10) and code table (21 and one per symbol). Only
// byte stuffing is left out.
struct AcScanSize {
  uint64_t bits = 0;
  uint64_t fixedBytes = 0;
};
AcScanSize acScanSize(const SymbolCounts& counts);

// Gives the DC scan of a script counted above the codes of the one-scan
// file's DC, which are the same symbols in the same order.
void setDcScanCodes(const ScanScript& script, const PictureGeometry& geometry,
                    const BaselineCodes& baseline, std::vector<ScanCodes>& out);

}  // namespace vorlux::jpeg
