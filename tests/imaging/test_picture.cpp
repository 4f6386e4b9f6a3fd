/*
 * Builds small pictures by index arithmetic and checks decoded bitmaps against them.
 * indexedPicture turns each position into a palette index, the index into a colour and, if asked,
 * the position into an alpha. showsPicture composes those pixels over white and reports the first
 * one that differs.
 */
#include "test_picture.h"

#include <cstdlib>

Rgba paletteColour(int index) {
  // Indexes 0 to 24 give distinct colours: index % 5 fixes red, and index / 5 shifts green. Index
  // 7 takes levels 2, 3 and 2, so {132, 198, 132}.
  return {kLevels[index % 5], kLevels[(index / 5 + index) % 5], kLevels[(index * 3 + 1) % 5], 255};
}

int indexAt(int x, int y, int colours) {
  if (y >= 3) return 5 % colours;
  return (x / 2 + y * 3) % colours;
}

uint8_t alphaAt(int x, int y) {
  static constexpr uint8_t kAlphas[4] = {255, 128, 0, 64};
  return kAlphas[(x + y) % 4];
}

TestPicture indexedPicture(int width, int height, int colours, bool withAlpha) {
  TestPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgba c = paletteColour(indexAt(x, y, colours));
      if (withAlpha) c.a = alphaAt(x, y);
      p.pixels.push_back(c);
    }
  return p;
}

testing::AssertionResult showsPicture(const vorlux::Result<vorlux::DecodedPicture>& decoded,
                                      const TestPicture& expected, int tolerance) {
  if (decoded.status != vorlux::Status::Ok)
    return testing::AssertionFailure() << "status " << int(decoded.status);
  const vorlux::Bitmap& bitmap = decoded.value.bitmap;
  if (bitmap.width() != expected.width || bitmap.height() != expected.height)
    return testing::AssertionFailure() << "size " << bitmap.width() << "x" << bitmap.height()
                                       << ", expected " << expected.width << "x" << expected.height;
  // Rounds to the nearest level: c 66 at a 128 gives (8448 + 32385 + 127) / 255 = 160. An a of 0
  // gives white, 255 gives c.
  auto over = [](int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; };
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const Rgba e = expected.at(x, y);
      const uint8_t* px = bitmap.row(y) + 3 * x;
      const int want[3] = {over(e.b, e.a), over(e.g, e.a), over(e.r, e.a)};
      for (int c = 0; c < 3; ++c)
        if (std::abs(px[c] - want[c]) > tolerance)
          return testing::AssertionFailure()
                 << "pixel (" << x << "," << y << ") B,G,R " << int(px[0]) << "," << int(px[1])
                 << "," << int(px[2]) << " expected " << want[0] << "," << want[1] << ","
                 << want[2];
    }
  return testing::AssertionSuccess();
}

std::vector<uint8_t> cut(const std::vector<uint8_t>& data, size_t length) {
  // A length past the end gives all of data.
  return {data.begin(), data.begin() + std::min(length, data.size())};
}
