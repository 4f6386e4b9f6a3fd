#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/instruction_set.h"
#include "imaging/pixel_rows.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// How chroma is brought down to its sampling: each pixel pair (or square)
// averaged, or halved for the least error after a decoder's upsampling (see
// chroma_halving.h), which reads a few rows around each MCU row.
enum class ChromaHalving { Average, LeastSquares };

// Turns one MCU row of the picture into level-shifted Y, Cb, Cr sample
// planes (Y alone for grey), chroma halved to its sampling. Each row's
// samples depend on the picture alone, never on the rows sampled before.
// Samples past the picture's edges repeat the edge pixel, which keeps the
// padding blocks flat and cheap. One per thread.
class McuRowSampler {
 public:
  // `instructionSet`: the widest the colour conversion may use (the bits
  // are the same on each).
  McuRowSampler(const PixelRows& source, const PictureGeometry& geometry,
                InstructionSet instructionSet, ChromaHalving halving = ChromaHalving::Average);

  void sample(int mcuRow);

  // Rows of component c: 8 * vSamp rows of planeWidth(c) samples each.
  const float* plane(int c) const {
    return c == 0 ? full_[0].data() + std::size_t(halo_) * std::size_t(fullWidth_)
                  : planes_[c].data();
  }
  int planeWidth(int c) const { return planeWidth_[c]; }

 private:
  PixelRows source_;
  PictureGeometry geometry_;
  ChromaHalving halving_;
  void (*convertRow_)(const uint8_t*, int, float*, float*, float*);
  int fullWidth_ = 0;             // MCU-padded width in pixels
  int halo_ = 0;                  // chroma rows read above and below the MCU row
  int margin_ = 0;                // chroma samples read left and right of the padded width
  int rowLength_ = 0;             // of a full-resolution chroma row with its margins
  int lastRow_ = -2;              // the MCU row sampled last
  std::vector<float> full_[3];    // with halo rows; chroma also with margins
  std::vector<float> halved_[3];  // chroma halved down, with margins
  std::vector<float> planes_[3];  // chroma
  int planeWidth_[3] = {};
};

}  // namespace vorlux::jpeg
