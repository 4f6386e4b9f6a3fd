#pragma once
#include "jpeg_file_writer.h"

namespace vorlux::jpeg {

// Progressive scan scripts worth trying against baseline, for three
// components or for one.
int progressiveScriptCount();
ScanScript progressiveScript(int index, bool grayscale);

}  // namespace vorlux::jpeg
