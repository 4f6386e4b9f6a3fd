#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/decoders/picture_decoder.h"

namespace vorlux {

// The headers of a BMP file: BITMAPFILEHEADER and one of the info headers
// (12-byte OS/2, 40-byte Windows and its longer successors).
struct BmpHeader {
  enum Compression { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };
  uint32_t pixelOffset = 0;
  uint32_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // always positive; see topDown
  bool topDown = false;
  int bits = 0;
  uint32_t compression = Rgb;
  std::array<uint32_t, 4> masks{};  // R, G, B, A; for 16 and 32 bits
  size_t paletteOffset = 0;
  int paletteEntries = 0;
  int paletteEntryBytes = 4;

  // Bytes in one stored row of an uncompressed picture.
  int64_t stride() const { return (width * bits + 31) / 32 * 4; }
};

std::optional<BmpHeader> parseBmpHeader(std::span<const uint8_t> data);

// The pieces of BMP decoding we do ourselves: Qt's reader keeps truncated RLE
// pictures as whole ones, and loses the top of 16-bit channels (31 -> 248).
DecodedPicture decodeBmpRunLength(std::span<const uint8_t> data, const BmpHeader& h);
DecodedPicture decodeBmpBitFields(std::span<const uint8_t> data, const BmpHeader& h);

}  // namespace vorlux
