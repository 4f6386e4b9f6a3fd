#pragma once
#include "cli/options.h"

namespace vorlux::cli {

// --info FILE: prints "width height bits-per-pixel bitmap-bytes".
int runInfo(const Options& options);

// FILE -o OUT.jpg and/or --bmp OUT.bmp. Returns the exit code.
int runSingleFile(const Options& options);

}  // namespace vorlux::cli
