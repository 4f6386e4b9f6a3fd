#pragma once
#include <array>
#include <cstdint>

#include "coefficient_store.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// Decodes stored coefficients to B,G,R rows exactly as libjpeg-turbo decodes
// a file holding them (its default inverse DCT, fancy upsampling and colour
// conversion), without writing or reading the file: libjpeg's own stages get
// the blocks straight from the store. The picture is cut into stripes of whole
// MCU rows that decode independently, each on any thread. Leans on libjpeg's
// internals, so only for the release they were checked against.
class StoredDecode {
 public:
  StoredDecode(const CoefficientStore& store, const PictureGeometry& geometry,
               const std::array<uint16_t, 64>& lumaSteps,
               const std::array<uint16_t, 64>& chromaSteps, int stripes);

  // Whether this libjpeg-turbo release can decode this way.
  static bool available();

  int stripes() const { return stripes_; }

  // Decodes stripe `stripe` into rows of `top` (the whole picture's first row,
  // rows `stride` bytes apart). False when libjpeg fails (out of memory).
  // Throws std::bad_alloc.
  bool decodeStripe(int stripe, uint8_t* top, int64_t stride) const;

 private:
  const CoefficientStore& store_;
  const PictureGeometry& geometry_;
  std::array<uint16_t, 64> steps_[2];
  int stripes_;
};

}  // namespace vorlux::jpeg
