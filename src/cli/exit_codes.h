#pragma once

namespace vorlux::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,      // some or all pictures could not be converted
  kExitUsageError = 2,  // the command line is wrong; nothing was done
};

}  // namespace vorlux::cli
