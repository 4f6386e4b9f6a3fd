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
  int orientation = 1;              // its Exif orientation
};

struct CoefficientRead {
  Status status = Status::Ok;
  // The file's layout is not the encoder's (other sampling, RGB or CMYK,
  // separate chroma tables...); `out` was left alone.
  bool otherLayout = false;
};

// Reads the coefficients of `jpeg` (any process: sequential or progressive,
// Huffman or arithmetic coded, with or without restart markers) into `out`.
// When the layout is another and `rewrite` is given, the same coefficients go
// there instead, written again by libjpeg with optimised Huffman codes: the
// smaller of one scan and its standard progressive script, the frame header,
// colour space markers and colour profile as the source has them.
// Without `rewrite`, a layout found to be another in the frame header ends
// the read there, before any coefficient is decoded.
// `lumaHSamp`/`lumaVSamp` other than 0 ask for that sampling of colour
// pictures and count any other as another layout. Throws std::bad_alloc.
CoefficientRead readSourceCoefficients(std::span<const uint8_t> jpeg, SourceCoefficients& out,
                                       std::vector<uint8_t>* rewrite = nullptr, int lumaHSamp = 0,
                                       int lumaVSamp = 0);

}  // namespace vorlux::jpeg
