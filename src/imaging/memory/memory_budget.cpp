/*
 * Takes the smallest of four memory ceilings as the budget for a picture. Each helper answers with
 * the largest int64_t when its source is unlimited or can't be read, which drops it out of the
 * minimum. With nothing known, the budget is therefore unlimited in effect.
 */
#include "memory_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace vorlux {
namespace {

int64_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<int64_t>::max();
  return int64_t(pages) * pageSize;
}

int64_t processLimit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<int64_t>::max();
  // Clamped while still unsigned, since a larger rlim_t would turn negative in the cast.
  return int64_t(std::min<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<int64_t>::max())));
}

// A container's limit: the cgroup (v2) the process sees as its root.
int64_t cgroupLimit() {
  std::FILE* file = std::fopen("/sys/fs/cgroup/memory.max", "re");
  if (!file) return std::numeric_limits<int64_t>::max();
  long long bytes = 0;
  const bool limited = std::fscanf(file, "%lld", &bytes) == 1 && bytes > 0;  // "max" reads none
  std::fclose(file);
  return limited ? int64_t(bytes) : std::numeric_limits<int64_t>::max();
}

}  // namespace

int64_t pictureMemoryBudget() {
  return std::min(
      {physicalMemory(), processLimit(RLIMIT_AS), processLimit(RLIMIT_DATA), cgroupLimit()});
}

}  // namespace vorlux
