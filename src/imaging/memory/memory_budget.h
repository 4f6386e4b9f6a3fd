#pragma once
#include <cstdint>

namespace vorlux {

// The most memory one picture's work may ask for: the machine's physical
// memory, lowered by the process's address-space and data limits and by a
// cgroup memory limit. Asked afresh each time; nothing is remembered.
int64_t pictureMemoryBudget();

// Whether `bytes` more may be allocated for a picture.
inline bool fitsMemoryBudget(int64_t bytes) { return bytes <= pictureMemoryBudget(); }

}  // namespace vorlux
