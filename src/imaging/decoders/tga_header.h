#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace vorlux {

// The 18-byte header of a TGA file. The format has no magic number, so a
// header is only accepted when all its fields agree with each other.
struct TgaHeader {
  static constexpr size_t kBytes = 18;
  int idLength = 0;
  int colorMapType = 0;  // 0 none, 1 present
  int imageType = 0;     // 1, 2, 3 raw; 9, 10, 11 run-length encoded
  int colorMapFirst = 0;
  int colorMapLength = 0;
  int colorMapEntryBits = 0;
  int width = 0;
  int height = 0;
  int pixelBits = 0;
  int alphaBits = 0;
  bool rightToLeft = false;
  bool topToBottom = false;

  bool colorMapped() const { return imageType == 1 || imageType == 9; }
  bool grey() const { return imageType == 3 || imageType == 11; }
  bool runLength() const { return imageType >= 9; }
  // Offset of the first pixel byte, after the id field and the colour map.
  size_t pixelOffset() const;
};

// The header when the file plausibly is a TGA picture.
std::optional<TgaHeader> parseTgaHeader(std::span<const uint8_t> data);

}  // namespace vorlux
