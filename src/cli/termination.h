#pragma once
#include "imaging/io/temporary_files.h"

namespace vorlux::cli {

// The temporary files of every output this process writes.
TemporaryFiles& outputTemporaries();

// From now on SIGINT, SIGTERM and SIGHUP (those not ignored) remove the
// output temporaries and then end the process by that same signal, so a
// shell still sees 130, 143 or 129. Call first in main, before any thread
// starts: the signals are blocked here and in every thread started later,
// and one thread of our own waits for them.
void removeTemporariesOnTermination();

}  // namespace vorlux::cli
