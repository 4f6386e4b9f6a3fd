#pragma once
#include "cli/options.h"

namespace vorlux::cli {

// --info FILE: prints "width height bits-per-pixel bitmap-bytes".
int runInfo(const Options& options);

// FILE with -o OUT.jpg, --bmp OUT.bmp, --preview-bmp OUT.bmp and/or
// --metrics. Returns the exit code.
int runSingleFile(const Options& options);

}  // namespace vorlux::cli
