#pragma once

namespace vorlux {

// How many processors this process may run on: the calling thread's affinity
// mask (taskset, a container's cpuset), which std::thread::hardware_concurrency
// ignores; the machine's count where the mask cannot be read. At least 1.
unsigned usableCores();

}  // namespace vorlux
