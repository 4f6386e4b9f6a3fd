#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/decoders/picture_decoder.h"

namespace vorlux {

// The headers of a BMP file: BITMAPFILEHEADER and one of the info headers
// (12-byte OS/2 1.x, OS/2 2.x of 16 to 64 bytes, 40-byte Windows and its
// longer successors).
struct BmpHeader {
  enum Compression {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,  // OS/2 2.x: Huffman 1D
    Jpeg = 4,       // OS/2 2.x: 24-bit runs
    Png = 5,
    AlphaBitFields = 6
  };
  uint32_t pixelOffset = 0;
  uint32_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // always positive; see topDown
  bool topDown = false;
  bool os2v2 = false;  // an OS/2 2.x header, whose compression numbers differ
  int bits = 0;
  uint32_t compression = Rgb;
  std::array<uint32_t, 4> masks{};  // R, G, B, A; for 16 and 32 bits
  size_t paletteOffset = 0;
  int paletteEntries = 0;  // what the file stores, at most what the depth can index
  int paletteEntryBytes = 4;

  // Bytes in one stored row of an uncompressed picture.
  int64_t stride() const { return (width * bits + 31) / 32 * 4; }
  // Whether `file` holds every stored row of an uncompressed picture.
  bool holdsAllRows(std::span<const uint8_t> file) const {
    return pixelOffset <= file.size() &&
           uint64_t(file.size() - pixelOffset) >= uint64_t(stride()) * uint64_t(height);
  }
};

std::optional<BmpHeader> parseBmpHeader(std::span<const uint8_t> data);

struct BmpColour {
  uint8_t r = 0, g = 0, b = 0;
};
// Indices past the stored entries show black.
using BmpPalette = std::array<BmpColour, 256>;
// The header's palette; false when the file ends inside it.
bool readBmpPalette(std::span<const uint8_t> data, const BmpHeader& h, BmpPalette& palette);

// The pieces of BMP decoding we do ourselves: Qt's reader keeps truncated RLE
// pictures as whole ones, loses the top of 16-bit channels (31 -> 248), and
// reads OS/2 palettes of fewer than 256 colours from the wrong place.
Result<DecodedPicture> decodeBmpRunLength(std::span<const uint8_t> data, const BmpHeader& h);
Result<DecodedPicture> decodeBmpBitFields(std::span<const uint8_t> data, const BmpHeader& h);
// 1, 2, 4 and 8 bits a pixel, uncompressed.
Result<DecodedPicture> decodeBmpIndexed(std::span<const uint8_t> data, const BmpHeader& h);

}  // namespace vorlux
