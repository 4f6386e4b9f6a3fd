/*
 * Finds the orientation entries in the first directory of a TIFF structure, reads or overwrites
 * their values in place, and turns pictures accordingly. One walker does the parsing and bounds
 * checks for both the reader and the resetter, so the two agree on which entries count. The reader
 * stops at the first entry, while the resetter visits them all.
 */
#include "exif_orientation.h"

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

Status applyOrientation(const Bitmap& source, int orientation, Bitmap& target) {
  const int w = source.width(), h = source.height();
  const bool swap = orientation >= 5 && orientation <= 8;
  const int tw = swap ? h : w, th = swap ? w : h;
  if (Status s = target.reshape(tw, th); s != Status::Ok) return s;
  // For each target pixel (x, y), the source pixel is origin + x * dx + y * dy.
  int64_t x0 = 0, y0 = 0, xdx = 1, ydx = 0, xdy = 0, ydy = 1;  // source x/y per target x/y
  switch (orientation) {
    case 2:
      x0 = w - 1, xdx = -1;
      break;  // mirrored
    case 3:
      x0 = w - 1, y0 = h - 1, xdx = -1, ydy = -1;
      break;  // upside down
    case 4:
      y0 = h - 1, ydy = -1;
      break;  // mirrored vertically
    case 5:
      xdx = 0, ydx = 1, xdy = 1, ydy = 0;
      break;  // transposed
    case 6:
      // For a 4x3 source the target is 3x4: target (0, 0) reads source (0, 2), (1, 0) reads (0,
      // 1), and (0, 1) reads (1, 2).
      y0 = h - 1, xdx = 0, ydx = -1, xdy = 1, ydy = 0;
      break;  // turned left
    case 7:
      x0 = w - 1, y0 = h - 1, xdx = 0, ydx = -1, xdy = -1, ydy = 0;
      break;
    case 8:
      x0 = w - 1, xdx = 0, ydx = 1, xdy = -1, ydy = 0;
      break;  // turned right
    default:
      break;
  }
  const int64_t stride = source.stride();
  const uint8_t* src = source.pixels();
  for (int y = 0; y < th; ++y) {
    uint8_t* out = target.row(y);
    // Each row restarts from its own origin; the inner loop then only adds the per-column step.
    int64_t sx = x0 + xdy * y, sy = y0 + ydy * y;
    for (int x = 0; x < tw; ++x, sx += xdx, sy += ydx) {
      const uint8_t* p = src + sy * stride + sx * 3;
      out[3 * x] = p[0];
      out[3 * x + 1] = p[1];
      out[3 * x + 2] = p[2];
    }
  }
  return Status::Ok;
}

}  // namespace vorlux
