#include "allocator_tuning.h"

#include <malloc.h>

namespace vorlux {

void tuneAllocator() {
#ifdef __GLIBC__
  // Big pictures would otherwise get their own mmap and go back to the kernel
  // on free; the next refresh would then pay a page fault on every 4 KiB of a
  // fresh block. Keeping them on the heap, untrimmed, hands warm memory back.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

void returnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace vorlux
