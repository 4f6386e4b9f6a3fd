#pragma once
#include <cstddef>
#include <cstdint>

#include "pixel_rows.h"
#include "status.h"

namespace vorlux {

// A 24-bit picture: B,G,R pixel rows, top-down, each padded to 4 bytes, the
// layout of a BMP file's pixel array. Owns its memory (move-only).
class Bitmap {
 public:
  // BITMAPFILEHEADER + BITMAPINFOHEADER in front of the rows of a BMP file.
  static constexpr int kFileHeaderBytes = 54;

  Bitmap() = default;
  ~Bitmap();
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // A new bitmap of width x height (pixels uninitialised); TooLarge beyond
  // the limits, OutOfMemory when the memory cannot be had.
  static Status create(int width, int height, Bitmap& out);
  // Bytes per row: 3 * width rounded up to a multiple of 4.
  static int64_t strideFor(int width);
  // The size of the picture as a BMP file: header plus padded rows.
  static int64_t byteSizeFor(int width, int height);

  bool isNull() const { return pixels_ == nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  int64_t stride() const { return strideFor(width_); }
  // byteSizeFor(width, height), the count the window shows; 0 when null.
  int64_t byteSize() const { return isNull() ? 0 : byteSizeFor(width_, height_); }
  // The memory the rows occupy (no file header); 0 when null.
  size_t pixelBytes() const { return bytes_; }
  // Whether p points into this bitmap's rows.
  bool holds(const void* p) const;
  // Top row of pixels (B,G,R triplets); 64-byte aligned for the SIMD code.
  uint8_t* pixels() { return pixels_; }
  const uint8_t* pixels() const { return pixels_; }
  uint8_t* row(int y) { return pixels_ + y * stride(); }
  const uint8_t* row(int y) const { return pixels_ + y * stride(); }
  PixelRows rows() const { return {pixels_, stride(), width_, height_}; }

  // Keeps this memory for a new size when the byte count is unchanged,
  // otherwise replaces it. Keeps big buffers alive across refreshes.
  Status reshape(int width, int height);
  void reset();  // frees the memory

 private:
  uint8_t* pixels_ = nullptr;
  size_t bytes_ = 0;  // pixel bytes held
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vorlux
