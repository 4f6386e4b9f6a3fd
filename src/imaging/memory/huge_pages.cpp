#include "huge_pages.h"

#include <sys/mman.h>

#include <new>

#include "address_sanitizer.h"

namespace vorlux {
namespace {

constexpr std::align_val_t kAlignment{64};
constexpr size_t kHugePageBytes = size_t(2) << 20;

// AddressSanitizer watches the heap only, and a mapping rounded up to whole
// huge pages leaves slack past the end that nothing checks: in its build big
// buffers come from the heap too.
bool isMapped(size_t bytes) { return !kAddressSanitizer && bytes >= kHugePageBytes; }

size_t mappedLength(size_t bytes) {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

uint8_t* allocateLarge(size_t bytes) {
  if (isMapped(bytes)) {
    void* p = ::mmap(nullptr, mappedLength(bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    ::madvise(p, mappedLength(bytes), MADV_HUGEPAGE);  // a hint; refused quietly where unsupported
    return static_cast<uint8_t*>(p);
  }
  return static_cast<uint8_t*>(::operator new(bytes, kAlignment, std::nothrow));
}

void freeLarge(uint8_t* memory, size_t bytes) {
  if (memory == nullptr) return;
  if (isMapped(bytes))
    ::munmap(memory, mappedLength(bytes));
  else
    ::operator delete(memory, kAlignment);
}

void LargeBuffer::reserve(size_t bytes) {
  if (bytes <= size_ && data_ != nullptr) return;
  // Freed first, so old and new never take memory together; if the allocation fails, the buffer is
  // left empty.
  release();
  data_ = allocateLarge(bytes);
  if (data_ == nullptr) throw std::bad_alloc();
  size_ = bytes;
}

void LargeBuffer::release() {
  freeLarge(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace vorlux
