#pragma once
#include <cstdint>
#include <vector>

#include "coefficient_store.h"
#include "jpeg_file_writer.h"
#include "picture_geometry.h"

namespace vorlux {
class ImagingContext;
}

namespace vorlux::jpeg {

// The progressive script found smallest for one picture's coefficients, with
// the optimal codes of each of its scans, so libjpeg needs no counting pass.
struct SearchedScript {
  std::vector<jpeg_scan_info> scans;
  std::vector<ScanCodes> codes;  // one per scan
  // What the scans take: their headers, code tables and coded bits padded to
  // whole bytes; only byte stuffing is left out.
  uint64_t bytes = 0;
  ScanScript script() const { return {scans.data(), int(scans.size())}; }
};

// Counts, from the coefficients alone, every scan a script of this family
// may hold and keeps the script whose scans take the fewest bytes. Each
// component is sent as first scans over a partition of its AC band into
// spectral bands, each at a point transform Al (0..3) no smaller than that
// of the bands above it, then one refinement scan per dropped bit over the
// bands that dropped it; band edges come from a fixed grid. The DC goes in one scan for all
// components, or luma alone with the chroma together or apart. Every count runs on `context`'s
// threads. The count leaves out the zero bytes stuffed after 0xFF, so the best of a narrower family
// (one split at most, refinements over the whole band, one point transform for both chroma
// components) follows when it is another script: where both are close, only writing them tells
// which is smaller. Throws std::bad_alloc.
std::vector<SearchedScript> searchScanScripts(const ImagingContext& context,
                                              const CoefficientStore& store,
                                              const PictureGeometry& geometry);

// The codes and bytes of a given script of that family (DC scans without
// successive approximation, AC bands on the grid, refinements from position
// 1); false for another.
bool countGridScript(const ImagingContext& context, const CoefficientStore& store,
                     const PictureGeometry& geometry, const ScanScript& script,
                     SearchedScript& out);

}  // namespace vorlux::jpeg
