#pragma once
#include <algorithm>
#include <thread>
#include <vector>

#include "imaging/thread_budget.h"

namespace vorlux::jpeg {

// Threads to use when the caller leaves it open: the process's budget for
// one operation, so encodes run side by side do not oversubscribe the cores.
inline int defaultThreadCount() { return static_cast<int>(threadsPerOperation()); }

// Calls work(begin, end, part) on `parts` contiguous slices of [0, count),
// part 0 on the calling thread. `work` must not throw.
template <class Work>
void forEachSlice(int count, int parts, Work&& work) {
  parts = std::clamp(parts, 1, std::max(1, count));
  std::vector<std::jthread> helpers;
  helpers.reserve(size_t(parts - 1));
  for (int p = 1; p < parts; ++p)
    helpers.emplace_back([&work, count, parts, p] {
      work(int(int64_t(count) * p / parts), int(int64_t(count) * (p + 1) / parts), p);
    });
  work(0, int(int64_t(count) / parts), 0);
}

}  // namespace vorlux::jpeg
