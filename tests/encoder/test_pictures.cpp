/*
 * Computes B,G,R pictures pixel by pixel from formulas and a seeded generator, so tests need no
 * image files. The same arguments give the same picture again within a build. Where a pattern uses
 * random numbers, they are drawn in row order, so a change in the number of draws for one pixel
 * alters those after it.
 */
#include "test_pictures.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vorlux::test {

TestPicture makePicture(Content content, int width, int height, uint32_t seed) {
  TestPicture p;
  p.width = width;
  p.height = height;
  p.stride = (int64_t(width) * 3 + 3) / 4 * 4;
  p.pixels.assign(size_t(p.stride) * size_t(height), 0);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255), jitter(-12, 12);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.pixels.data() + size_t(y) * size_t(p.stride);
    for (int x = 0; x < width; ++x) {
      int b = 0, g = 0, r = 0;
      switch (content) {
        case Content::Photo: {
          // Position as a fraction of the size, so the same waves stretch over a picture of any
          // dimensions.
          const double u = x / double(width), v = y / double(height);
          r = int(128 + 90 * std::sin(6 * u + 2 * v) + jitter(rng));
          g = int(110 + 80 * std::cos(4 * v - 3 * u * v) + jitter(rng));
          b = int(90 + 60 * std::sin(9 * u * v + 1) + jitter(rng));
          // Dark 7x5 tiles, one in nine along each row of tiles.
          if ((x / 7 + y / 5) % 9 == 0) r = g = b = 40;  // some edges
          break;
        }
        case Content::Text: {
          const bool stroke = (x % 9 < 2 && y % 14 < 10) || (y % 14 == 4 && x % 9 < 6);
          r = stroke ? 20 : 235, g = stroke ? 20 : 230, b = stroke ? 40 : 200;
          break;
        }
        case Content::TextOnWhite: {
          const bool stroke = (x % 7 == 1 && y % 12 < 9) || (y % 12 == 4 && x % 7 < 5) ||
                              y % 36 == 33 || (x + y) % 23 == 0;
          r = g = b = stroke ? 0 : 255;
          break;
        }
        case Content::SpecklesOnWhite:
          // The second draw happens only when the first is 240 or more, so about 94% of pixels are
          // white.
          r = g = b = byte(rng) < 240 ? 255 : byte(rng);
          break;
        case Content::Noise:
          r = byte(rng), g = byte(rng), b = byte(rng);
          break;
        case Content::Gradient:
          // The ramp reaches 255 at the last column; max avoids dividing by zero when the picture
          // is one pixel wide.
          r = (x * 255) / std::max(1, width - 1);
          g = (y * 255) / std::max(1, height - 1);
          b = ((x + y) * 255) / std::max(1, width + height - 2);
          break;
      }
      row[3 * x] = uint8_t(std::clamp(b, 0, 255));
      row[3 * x + 1] = uint8_t(std::clamp(g, 0, 255));
      row[3 * x + 2] = uint8_t(std::clamp(r, 0, 255));
    }
  }
  return p;
}

}  // namespace vorlux::test
