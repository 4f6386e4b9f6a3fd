#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vorlux::test {

// libjpeg-turbo's own decode of a JPEG with its defaults (accurate integer
// IDCT, fancy upsampling) to B,G,R rows padded to 4 bytes; empty on error.
struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
  int lumaHSamp = 0;
  int lumaVSamp = 0;
  std::vector<uint8_t> pixels;
};
DecodedJpeg referenceDecode(std::span<const uint8_t> jpeg);

// libjpeg-turbo's lossless rewrite of a one-scan JPEG (same coefficients,
// tables and markers) with Huffman codes it optimises itself; empty on error.
std::vector<uint8_t> referenceRecode(std::span<const uint8_t> jpeg);

}  // namespace vorlux::test
