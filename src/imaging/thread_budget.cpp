/*
 * Keeps one budget for the whole process and caps it at the core count on each read, never when it
 * is set.
 */
#include "thread_budget.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vorlux {
namespace {
std::atomic<unsigned> budget{0};
}

void setThreadsPerOperation(unsigned threads) { budget.store(threads, std::memory_order_relaxed); }

unsigned threadsPerOperation() {
  // hardware_concurrency() may return 0 when the count is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned wanted = budget.load(std::memory_order_relaxed);
  return wanted == 0 ? cores : std::min(wanted, cores);
}

}  // namespace vorlux
