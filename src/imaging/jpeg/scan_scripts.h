#pragma once
#include "jpeg_file_writer.h"

namespace vorlux::jpeg {

// The progressive scan script tried against baseline, for three components
// or for one. Its scans are all first scans without successive
// approximation, so their codes can be counted ahead (progressive_codes.h).
ScanScript progressiveScript(bool grayscale);

}  // namespace vorlux::jpeg
