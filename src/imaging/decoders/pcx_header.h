#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace vorlux {

// The 128-byte header of a PCX file.
struct PcxHeader {
  static constexpr size_t kBytes = 128;
  int version = 0;
  int bitsPerPlane = 0;  // 1, 2, 4 or 8
  int planes = 0;        // 1 to 4
  int width = 0;
  int height = 0;
  int bytesPerLine = 0;                 // per plane, padding included
  std::array<uint8_t, 48> palette16{};  // 16 R,G,B entries

  int sourceBitsPerPixel() const { return bitsPerPlane * planes; }
};

// The header when the file plausibly is a PCX picture of a layout we know:
// 1 bit in 1 to 4 planes, 2 or 4 bits in one plane, 8 bits in 1, 3 or 4 planes.
std::optional<PcxHeader> parsePcxHeader(std::span<const uint8_t> data);

}  // namespace vorlux
