#pragma once
#include <cstdint>
#include <optional>

#include "memory_blocks.h"
#include "status.h"

namespace vorlux {

// A 24-bit picture held in one memory block laid out as an in-memory BMP file:
// a 54-byte header (BITMAPFILEHEADER + BITMAPINFOHEADER, negative height, so
// rows run top-down) followed by B,G,R pixel rows padded to 4 bytes. The same
// bytes serve drawing, encoding and GlobalSize. Owns its block (move-only).
class BitmapBlock {
 public:
  static constexpr int kHeaderBytes = 54;

  BitmapBlock() = default;
  ~BitmapBlock();
  BitmapBlock(BitmapBlock&& other) noexcept;
  BitmapBlock& operator=(BitmapBlock&& other) noexcept;
  BitmapBlock(const BitmapBlock&) = delete;
  BitmapBlock& operator=(const BitmapBlock&) = delete;

  // A new block for width x height (pixels uninitialised); TooLarge beyond the
  // limits, OutOfMemory when the block cannot be had.
  static Status create(int width, int height, BitmapBlock& out);
  // Bytes per row: 3 * width rounded up to a multiple of 4.
  static int64_t strideFor(int width);
  // Whole block size: header plus rows.
  static int64_t blockBytesFor(int width, int height);

  bool isNull() const { return handle_ == 0; }
  BlockHandle handle() const { return handle_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int64_t stride() const { return strideFor(width_); }
  // Top row of pixels (B,G,R triplets); 4-byte aligned.
  uint8_t* pixels();
  const uint8_t* pixels() const;
  uint8_t* row(int y) { return pixels() + y * stride(); }
  const uint8_t* row(int y) const { return pixels() + y * stride(); }

  // Reuses this block for a new size when the byte count is unchanged,
  // otherwise replaces it. Keeps big buffers alive across refreshes.
  Status reshape(int width, int height);
  void reset();  // releases the block

 private:
  void writeHeader();
  BlockHandle handle_ = 0;
  uint8_t* data_ = nullptr;  // the block's memory, cached to spare a table lookup per row
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vorlux
