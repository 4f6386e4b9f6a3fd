#include "bmp_file.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "imaging/core_boundary.h"
#include "safe_file_write.h"

namespace vorlux {
namespace {

// Shifting gives little-endian bytes on any host.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::array<uint8_t, Bitmap::kFileHeaderBytes> bmpFileHeader(const Bitmap& bitmap) {
  // Zeroed, so fields not set below, such as compression, stay 0 (uncompressed).
  std::array<uint8_t, Bitmap::kFileHeaderBytes> header{};
  uint8_t* h = header.data();
  const int64_t imageBytes = bitmap.stride() * bitmap.height();
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, uint32_t(Bitmap::kFileHeaderBytes + imageBytes));
  put32(h + 10, Bitmap::kFileHeaderBytes);
  put32(h + 14, 40);  // BITMAPINFOHEADER
  put32(h + 18, uint32_t(bitmap.width()));
  put32(h + 22, uint32_t(-bitmap.height()));  // negative: rows run top-down
  put16(h + 26, 1);
  put16(h + 28, 24);
  put32(h + 34, uint32_t(imageBytes));
  // Pixels per metre: 96 / 0.0254 is about 3779.5, rounded up.
  put32(h + 38, 3780);  // 96 dots per inch
  put32(h + 42, 3780);
  return header;
}

Result<void> writeBmpFile(const Bitmap& bitmap, const QString& path, TemporaryFiles* temporaries) {
  if (bitmap.isNull()) return Status::NoPicture;
  const auto header = bmpFileHeader(bitmap);
  const size_t pixelBytes = size_t(bitmap.width()) * 3;
  const size_t stride = size_t(bitmap.stride());
  if (pixelBytes == stride) {
    const std::span<const uint8_t> rows(bitmap.pixels(), stride * size_t(bitmap.height()));
    return writeFileAtomically({std::span<const uint8_t>(header), rows}, path, temporaries);
  }
  // Nothing writes a row's padding, so it goes out as zeros, a batch of rows
  // at a time: the same picture makes the same file. The batch is taken
  // before the file is opened, so that no piece fails to be made halfway
  // and leaves the temporary file behind; its padding stays zero.
  const int batchRows =
      std::min(bitmap.height(), int(std::max<size_t>(1, (size_t(1) << 20) / stride)));
  return atCoreBoundary([&]() -> Result<void> {
    std::vector<uint8_t> batch(size_t(batchRows) * stride);
    int y = 0;
    bool headerSent = false;
    const auto next = [&]() -> std::span<const uint8_t> {
      if (!headerSent) {
        headerSent = true;
        return header;
      }
      const int rows = std::min(batchRows, bitmap.height() - y);
      for (int r = 0; r < rows; ++r)
        std::memcpy(batch.data() + size_t(r) * stride, bitmap.row(y + r), pixelBytes);
      y += rows;
      return {batch.data(), size_t(rows) * stride};
    };
    return writeFileAtomically(next, path, temporaries);
  });
}

}  // namespace vorlux
