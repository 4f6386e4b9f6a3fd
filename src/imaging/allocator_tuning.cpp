#include "allocator_tuning.h"
namespace vorlux {
void tuneAllocator() {}
}  // namespace vorlux
