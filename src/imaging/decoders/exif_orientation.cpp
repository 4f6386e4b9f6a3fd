#include "exif_orientation.h"

#include <algorithm>
#include <cstring>

namespace vorlux {

namespace {

constexpr uint32_t kOrientationTag = 0x0112;

// Calls `visit(at, elementBytes, count)` for each orientation entry of the
// first directory stored as an unsigned integer (BYTE, SHORT or LONG) of any
// count, `at` being where its values lie, in bounds. Stops when it returns
// false.
template <typename Visit>
void forEachOrientation(std::span<const uint8_t> tiff, Visit visit) {
  const size_t n = tiff.size();
  if (n < 8) return;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return;
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](size_t at) -> uint32_t {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return;
  const size_t ifd = u32(4);
  // Testing ifd > n first keeps the unsigned n - ifd from wrapping round.
  if (ifd > n || n - ifd < 2) return;
  const uint32_t entries = u16(ifd);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t entry = ifd + 2 + size_t(i) * 12;
    // The entry count comes from the file, so a directory cut short ends here with its complete
    // entries already visited.
    if (entry + 12 > n) break;
    const uint32_t type = u16(entry + 2), count = u32(entry + 4);
    const size_t element = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
    if (u16(entry) != kOrientationTag || element == 0 || count == 0) continue;
    const uint64_t bytes = uint64_t(element) * count;
    // Values of up to four bytes sit in the entry itself, larger ones at an offset: one SHORT (2
    // bytes) is read at entry + 8, three SHORTs (6 bytes) at the position stored there.
    const uint64_t at = bytes <= 4 ? entry + 8 : u32(entry + 8);
    if (at > n || bytes > n - at) continue;
    if (!visit(size_t(at), element, count, little)) return;
  }
}

uint32_t readValue(std::span<const uint8_t> tiff, size_t at, size_t element, bool little) {
  uint32_t v = 0;
  for (size_t i = 0; i < element; ++i)
    v |= uint32_t(tiff[at + (little ? i : element - 1 - i)]) << (8 * i);
  return v;
}

}  // namespace

int tiffOrientation(std::span<const uint8_t> tiff) {
  int orientation = 1;
  forEachOrientation(tiff, [&](size_t at, size_t element, uint32_t, bool little) {
    const uint32_t value = readValue(tiff, at, element, little);
    orientation = value >= 1 && value <= 8 ? int(value) : 1;
    return false;  // the first one counts
  });
  return orientation;
}

void resetTiffOrientation(std::span<uint8_t> tiff) {
  // Only the least significant byte of each value becomes 1, so a SHORT ends as 01 00 in
  // little-endian and 00 01 in big-endian order.
  forEachOrientation(tiff, [&](size_t at, size_t element, uint32_t count, bool little) {
    for (uint32_t k = 0; k < count; ++k)
      for (size_t i = 0; i < element; ++i)
        tiff[at + k * element + i] = uint8_t((little ? i == 0 : i == element - 1) ? 1 : 0);
    return true;
  });
}

int exifOrientation(const uint8_t* data, size_t size) {
  // Six bytes of signature plus the eight-byte TIFF header make the minimum of 14.
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  return tiffOrientation({data + 6, size - 6});
}

namespace {

// Where orientation puts a source pixel (x, y) of a w x h picture:
// x' = x0 + xx * x + xy * y, y' = y0 + yx * x + yy * y.
struct Placement {
  int64_t x0, xx, xy, y0, yx, yy;
};

Placement placementOf(int orientation, int64_t w, int64_t h) {
  switch (orientation) {
    case 2:
      return {w - 1, -1, 0, 0, 0, 1};  // mirrored
    case 3:
      return {w - 1, -1, 0, h - 1, 0, -1};  // upside down
    case 4:
      return {0, 1, 0, h - 1, 0, -1};  // mirrored vertically
    case 5:
      return {0, 0, 1, 0, 1, 0};  // transposed
    case 6:
      return {h - 1, 0, -1, 0, 1, 0};  // turned right
    case 7:
      return {h - 1, 0, -1, w - 1, -1, 0};
    case 8:
      return {0, 0, 1, w - 1, -1, 0};  // turned left
    default:
      return {0, 1, 0, 0, 0, 1};
  }
}

}  // namespace

void placeOrientedRows(const uint8_t* rows, int64_t stride, int first, int count, int width,
                       int height, int orientation, Bitmap& target) {
  const Placement p = placementOf(orientation, width, height);
  const int64_t targetStride = target.stride();
  // Byte offsets in the target of source pixel (0, 0) and of a step along x and y.
  const int64_t origin = p.y0 * targetStride + p.x0 * 3;
  const int64_t stepX = p.yx * targetStride + p.xx * 3;
  const int64_t stepY = p.yy * targetStride + p.xy * 3;
  uint8_t* out = target.pixels();
  // Columns a tile at a time: turned, each column becomes a run of one
  // target row, and a tile's target rows stay in the cache across the rows.
  constexpr int kTile = 64;
  for (int x0 = 0; x0 < width; x0 += kTile) {
    const int x1 = std::min(width, x0 + kTile);
    for (int r = 0; r < count; ++r) {
      const uint8_t* in = rows + r * stride;
      int64_t at = origin + (first + r) * stepY + x0 * stepX;
      for (int x = x0; x < x1; ++x, at += stepX) {
        out[at] = in[3 * x];
        out[at + 1] = in[3 * x + 1];
        out[at + 2] = in[3 * x + 2];
      }
    }
  }
}

}  // namespace vorlux
