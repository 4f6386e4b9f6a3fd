#pragma once
#include "cli/options.h"

namespace vorlux::cli {

// FILE|FOLDER... --out-dir DIR: every picture converted, progress shown, a
// summary at the end. Returns the exit code.
int runBatchMode(const Options& options);

}  // namespace vorlux::cli
