#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/decoders/picture_decoder.h"

// A small reference picture with straight alpha, and the check that a decoded
// bitmap shows it composed over white.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct TestPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // rows top-down
  Rgba at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Channel values that survive 5-bit storage exactly (bit replication).
inline constexpr uint8_t kLevels[5] = {0, 66, 132, 198, 255};

// Sixteen distinct colours built from kLevels.
Rgba paletteColour(int index);

// width x height picture whose pixel (x, y) is paletteColour(indexAt(x, y) % colours);
// rows 3 and below of a picture repeat one colour, so runs cross rows.
int indexAt(int x, int y, int colours);
TestPicture indexedPicture(int width, int height, int colours, bool withAlpha = false);

// Alpha values used where a format carries transparency.
uint8_t alphaAt(int x, int y);

// Success when `decoded` holds `expected` over white within `tolerance` per channel.
testing::AssertionResult showsPicture(const vorlux::Result<vorlux::DecodedPicture>& decoded,
                                      const TestPicture& expected, int tolerance = 0);

// The bytes of `data` up to `length`.
std::vector<uint8_t> cut(const std::vector<uint8_t>& data, size_t length);
