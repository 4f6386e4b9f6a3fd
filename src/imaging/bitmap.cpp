/*
 * Manages the memory behind a picture's rows: reshape is where it is allocated and reset where it
 * is freed, and the other members go through these two or hand the memory over. The four fields
 * change together, so an empty bitmap has a null pointer and zeros.
 */
#include "bitmap.h"

#include <cstdint>
#include <new>
#include <utility>

#include "imaging/memory/huge_pages.h"
#include "imaging/memory/memory_budget.h"
#include "limits.h"

namespace vorlux {

Bitmap::~Bitmap() { reset(); }

// Emptying the source leaves its destructor nothing to free, so the rows keep a single owner.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : pixels_(std::exchange(other.pixels_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  // Without this test a self-move would free the rows it is about to take.
  if (this != &other) {
    reset();
    pixels_ = std::exchange(other.pixels_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

bool Bitmap::holds(const void* p) const {
  // Compared as integers: relational operators on unrelated pointers are unspecified.
  const auto address = reinterpret_cast<uintptr_t>(p);
  const auto begin = reinterpret_cast<uintptr_t>(pixels_);
  // The subtraction is reached only when address is not below begin, so it cannot wrap. The
  // address just past the last byte counts as outside.
  return pixels_ != nullptr && address >= begin && address - begin < bytes_;
}

Status Bitmap::create(int width, int height, Bitmap& out) {
  out.reset();
  return out.reshape(width, height);
}

// Width 5 needs 15 bytes and gets 16; width 4 needs 12 and stays at 12.
int64_t Bitmap::strideFor(int width) { return (int64_t(width) * 3 + 3) / 4 * 4; }

int64_t Bitmap::byteSizeFor(int width, int height) {
  return kFileHeaderBytes + strideFor(width) * int64_t(height);
}

Status Bitmap::reshape(int width, int height) {
  // A refusal here leaves the present picture untouched, whereas OutOfMemory below leaves the
  // bitmap empty.
  if (!withinLimits(width, height)) return Status::TooLarge;
  const auto bytes = size_t(strideFor(width) * int64_t(height));
  // Only the byte count has to match: 5 x 3 and 4 x 4 both take 48 bytes, and the old pixel values
  // stay in place.
  if (pixels_ == nullptr || bytes_ != bytes) {
    // Free first, so the allocator can hand the same (already touched) memory back.
    reset();
    if (!fitsMemoryBudget(int64_t(bytes))) return Status::OutOfMemory;
    pixels_ = allocateLarge(bytes);
    if (pixels_ == nullptr) return Status::OutOfMemory;
    bytes_ = bytes;
  }
  width_ = width;
  height_ = height;
  return Status::Ok;
}

void Bitmap::reset() {
  if (pixels_ != nullptr) freeLarge(pixels_, bytes_);
  pixels_ = nullptr;
  bytes_ = 0;
  width_ = height_ = 0;
}

}  // namespace vorlux
