/*
 * Finds a picture's Exif orientation and redraws a 24-bit bitmap to suit it. exifOrientation walks
 * the first TIFF directory and falls back to 1, which applyOrientation copies unchanged, so its
 * result can be passed straight on. applyOrientation reduces the eight cases to a start point and
 * two steps through the source, which one copy loop then follows.
 */
#include "exif_orientation.h"

#include <cstring>

namespace vorlux {

int exifOrientation(const uint8_t* data, size_t size) {
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  // Offsets inside the payload count from this byte-order mark, not from the Exif signature.
  const uint8_t* tiff = data + 6;
  const size_t n = size - 6;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](size_t at) -> uint32_t {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const size_t ifd = u32(4);
  // Once ifd <= n holds, n - ifd cannot wrap, whereas ifd + 2 could for a huge offset.
  if (ifd > n || n - ifd < 2) return 1;
  const uint32_t entries = u16(ifd);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = ifd + 2 + size_t(i) * 12;
    if (at + 12 > n) break;
    if (u16(at) == 0x0112 && u16(at + 2) == 3) {
      // A SHORT sits in the first two bytes of the four-byte value field, in either byte order.
      const uint32_t value = u16(at + 8);
      return value >= 1 && value <= 8 ? int(value) : 1;
    }
  }
  return 1;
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
      // On a 4 x 3 source y0 is 2: target (0, 0) reads source (0, 2), and target (2, 0) reads (0,
      // 0).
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
