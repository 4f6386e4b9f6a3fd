#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/jpeg/jpeg_file_writer.h"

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

// libjpeg-turbo's lossless rewrite of a JPEG (same coefficients, tables and
// markers) in one scan or with `script`, with Huffman codes it optimises
// itself; empty on error.
std::vector<uint8_t> referenceRecode(std::span<const uint8_t> jpeg,
                                     const jpeg::ScanScript& script = {});

// The quantised blocks of a JPEG of geometry `g`, as libjpeg reads them, in
// `store` (reshaped to `g` already); false on error.
bool referenceCoefficients(std::span<const uint8_t> jpeg, const jpeg::PictureGeometry& g,
                           jpeg::CoefficientStore& store);

}  // namespace vorlux::test
