#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "coefficient_store.h"
#include "imaging/status.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// The quantised coefficients of a JPEG file, in the layout the encoder
// writes: Y'CbCr with the luma at 1 or 2 samples each way and the chroma at
// one, or a single grey component; 8-bit tables, both chroma components
// sharing one.
struct SourceCoefficients {
  PictureGeometry geometry;
  std::array<uint16_t, 64> lumaSteps{};    // natural order, 1..255
  std::array<uint16_t, 64> chromaSteps{};  // natural order, 1..255 (unused when grey)
  CoefficientStore store;
  std::vector<uint8_t> iccProfile;  // the file's own, empty if none
};

struct CoefficientRead {
  Status status = Status::Ok;
  // The file's layout is not the encoder's (other sampling, RGB or CMYK,
  // separate chroma tables...); `out` was left alone.
  bool otherLayout = false;
};

// Reads the coefficients of `jpeg` (any process: sequential or progressive,
// Huffman or arithmetic coded, with or without restart markers) into `out`.
// When the layout is another, the same coefficients go to `rewrite` instead,
// written again by libjpeg with optimised Huffman codes: the smaller of one
// scan and its standard progressive script, the frame header, colour space
// markers and colour profile as the source has them. Throws std::bad_alloc.
CoefficientRead readSourceCoefficients(std::span<const uint8_t> jpeg, SourceCoefficients& out,
                                       std::vector<uint8_t>& rewrite);

}  // namespace vorlux::jpeg
