#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vorlux {

// Memory for big working buffers. From 2 MiB on, a mapping of its own with
// transparent huge pages: the first touch of a fresh 4 KiB page costs far
// more than filling it. Below that, and at any size under AddressSanitizer,
// aligned heap memory. Not initialised.
// Null when out of memory.
uint8_t* allocateLarge(size_t bytes);
void freeLarge(uint8_t* memory, size_t bytes);

// Owns one such allocation; grows only, keeping its memory for later use.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer() { release(); }
  LargeBuffer(LargeBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  LargeBuffer& operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  // At least `bytes`, old contents not kept; throws std::bad_alloc.
  void reserve(size_t bytes);
  uint8_t* data() const { return data_; }

 private:
  void release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vorlux
