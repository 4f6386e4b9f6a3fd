#pragma once
#include <span>

#include "jpeg_file_writer.h"

namespace vorlux::jpeg {

// The progressive scan script tried against baseline, for three components
// or for one. Its scans are all first scans without successive
// approximation, so their codes can be counted ahead (progressive_codes.h).
ScanScript progressiveScript(bool grayscale);

// The progressive scripts worth counting for a picture, the one above first:
// colour pictures may also send each chroma component's AC in two bands.
std::span<const ScanScript> progressiveScripts(bool grayscale);

}  // namespace vorlux::jpeg
