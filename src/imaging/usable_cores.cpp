#include "usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace vorlux {

unsigned usableCores() {
  const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
  // A mask big enough for every processor the machine has, and at least
  // glibc's fixed 1024, since the kernel refuses one shorter than its own.
  const int bits = int(std::max(machine, 1024u));
  cpu_set_t* mask = CPU_ALLOC(bits);
  if (!mask) return machine;
  const size_t size = CPU_ALLOC_SIZE(bits);
  CPU_ZERO_S(size, mask);
  unsigned allowed = 0;
  if (sched_getaffinity(0, size, mask) == 0) allowed = unsigned(CPU_COUNT_S(size, mask));
  CPU_FREE(mask);
  return allowed > 0 ? allowed : machine;
}

}  // namespace vorlux
