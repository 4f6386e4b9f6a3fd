#pragma once
#include <algorithm>
#include <cstdint>
#include <thread>

#include "imaging/parallel_bands.h"

namespace vorlux::jpeg {

// Threads to use when the caller leaves it open: one per core. Callers that
// run several operations side by side pass their share (ImagingContext).
inline int defaultThreadCount() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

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
