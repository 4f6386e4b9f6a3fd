/*
 * Keeps a picture as one block with the BMP header in front and the rows behind it. reshape
 * obtains the block, reset releases it, and the other members go through them or hand the block
 * over. The header is rewritten at each successful reshape, so it agrees with width_ and height_;
 * filling the rows is left to the caller.
 */
#include "bitmap_block.h"

#include <cstring>
#include <utility>

#include "limits.h"

namespace vorlux {
namespace {

// Writes the low byte first on any machine and needs no alignment, which matters because 32-bit
// header fields sit at offsets such as 2 and 10.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

BitmapBlock::~BitmapBlock() { reset(); }

// handle_ and data_ have to move together, since data_ is the address of that handle's memory.
BitmapBlock::BitmapBlock(BitmapBlock&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

BitmapBlock& BitmapBlock::operator=(BitmapBlock&& other) noexcept {
  if (this != &other) {
    reset();
    handle_ = std::exchange(other.handle_, 0);
    data_ = std::exchange(other.data_, nullptr);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

Status BitmapBlock::create(int width, int height, BitmapBlock& out) {
  out.reset();
  return out.reshape(width, height);
}

int64_t BitmapBlock::strideFor(int width) { return (int64_t(width) * 3 + 3) / 4 * 4; }

int64_t BitmapBlock::blockBytesFor(int width, int height) {
  return kHeaderBytes + strideFor(width) * int64_t(height);
}

// The null test keeps an empty picture from yielding an address 54 bytes past null.
uint8_t* BitmapBlock::pixels() { return data_ ? data_ + kHeaderBytes : nullptr; }
const uint8_t* BitmapBlock::pixels() const { return data_ ? data_ + kHeaderBytes : nullptr; }

Status BitmapBlock::reshape(int width, int height) {
  if (!withinLimits(width, height)) return Status::TooLarge;
  const int64_t bytes = blockBytesFor(width, height);
  // The byte count decides, not the shape: 5 x 3 and 4 x 4 both come to 54 + 48 = 102 bytes.
  if (handle_ == 0 || int64_t(GlobalSize(handle_)) != bytes) {
    // Free first, so the allocator can hand the same (already touched) memory back.
    reset();
    const BlockHandle handle = allocateBlock(size_t(bytes));
    if (handle == 0) return Status::OutOfMemory;
    handle_ = handle;
    data_ = blockData(handle);
  }
  width_ = width;
  height_ = height;
  // A kept block still carries the old dimensions and a new one has no header yet, so both paths
  // need this. It reads width_ and height_, which must be set first.
  writeHeader();
  return Status::Ok;
}

void BitmapBlock::reset() {
  if (handle_ != 0) releaseBlock(handle_);
  handle_ = 0;
  data_ = nullptr;
  width_ = height_ = 0;
}

void BitmapBlock::writeHeader() {
  uint8_t* h = data_;
  // Zeroing settles the fields not written below, among them the compression (0 means plain rows)
  // and the palette counts.
  std::memset(h, 0, kHeaderBytes);
  const int64_t imageBytes = stride() * height_;
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, uint32_t(kHeaderBytes + imageBytes));
  put32(h + 10, kHeaderBytes);
  put32(h + 14, 40);  // BITMAPINFOHEADER
  put32(h + 18, uint32_t(width_));
  // A height of 3 is stored as 0xFFFFFFFD, which is -3 when read as a signed number.
  put32(h + 22, uint32_t(-height_));  // negative: rows run top-down
  put16(h + 26, 1);
  put16(h + 28, 24);
  put32(h + 34, uint32_t(imageBytes));
  // The field counts pixels per metre: 96 / 0.0254 is about 3779.5, rounded up.
  put32(h + 38, 3780);  // 96 dots per inch
  put32(h + 42, 3780);
}

}  // namespace vorlux
