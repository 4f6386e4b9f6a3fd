#pragma once
#include <algorithm>
#include <cstdint>

#include "imaging/parallel_bands.h"
#include "imaging/thread_budget.h"

namespace vorlux::jpeg {

// Threads to use when the caller leaves it open: the process's budget for
// one operation, so encodes run side by side do not oversubscribe the cores.
inline int defaultThreadCount() { return static_cast<int>(threadsPerOperation()); }

// Calls work(begin, end, part) on `parts` contiguous slices of [0, count),
// each exactly once, through runBandsInParallel: a slice whose thread cannot
// start runs on the calling thread. `work` must not throw.
template <class Work>
void forEachSlice(int count, int parts, Work&& work) {
  parts = std::clamp(parts, 1, std::max(1, count));
  runBandsInParallel(unsigned(parts), [&work, count, parts](unsigned p) {
    const int part = int(p);
    work(int(int64_t(count) * part / parts), int(int64_t(count) * (part + 1) / parts), part);
  });
}

}  // namespace vorlux::jpeg
