#pragma once
#include <cstdint>
#include <vector>

#include "picture_geometry.h"

namespace vorlux::jpeg {

// B,G,R pixel rows, `stride` bytes apart.
struct PixelSource {
  const uint8_t* top = nullptr;
  int64_t stride = 0;
  int width = 0;
  int height = 0;
};

// Turns one MCU row of the picture into level-shifted Y, Cb, Cr sample
// planes (Y alone for grey), chroma averaged down to its sampling. Samples
// past the picture's right and bottom edges repeat the last pixel, which
// keeps the padding blocks flat and cheap. One per thread.
class McuRowSampler {
 public:
  McuRowSampler(const PixelSource& source, const PictureGeometry& geometry);

  void sample(int mcuRow);

  // Rows of component c: 8 * vSamp rows of planeWidth(c) samples each.
  const float* plane(int c) const { return planes_[c].data(); }
  int planeWidth(int c) const { return planeWidth_[c]; }

 private:
  PixelSource source_;
  PictureGeometry geometry_;
  int fullWidth_ = 0;  // MCU-padded width in pixels
  std::vector<float> full_[3];
  std::vector<float> planes_[3];
  int planeWidth_[3] = {};
};

}  // namespace vorlux::jpeg
