#pragma once

namespace vorlux {

// How many threads one imaging operation (a resample, an encode) may use.
// 0, the default, means one per core. A caller that already runs several
// operations side by side sets 1 so the cores are not oversubscribed.
void setThreadsPerOperation(unsigned threads);
// The budget resolved: at least 1, never more than the cores.
unsigned threadsPerOperation();

}  // namespace vorlux
