// The chroma sampling chosen from a picture's own chroma detail.
#include "imaging/jpeg/sampling_choice.h"

#include <gtest/gtest.h>

#include "imaging/bitmap.h"
#include "imaging/imaging_context.h"

namespace vorlux {
namespace {

// Grey, with red and green alternating pixel by pixel (`contrast` either side
// of grey) in the first `patches` 16x16 blocks, row by row; -1 for all.
Bitmap checkered(int contrast, int patches) {
  Bitmap b;
  EXPECT_EQ(Bitmap::create(320, 320, b), Status::Ok);
  const int columns = b.width() / 16;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const int block = y / 16 * columns + x / 16;
      const int sign = (patches < 0 || block < patches) ? ((x + y) % 2 ? 1 : -1) : 0;
      uint8_t* px = b.pixels() + y * b.stride() + 3 * x;
      px[0] = 128;
      px[1] = uint8_t(128 + sign * contrast);
      px[2] = uint8_t(128 - sign * contrast);
    }
  return b;
}

struct Case {
  int contrast, patches, chrominanceFactor;
  Subsampling expected;
};

class SamplingChoice : public testing::TestWithParam<Case> {};

TEST_P(SamplingChoice, KeepsTheChromaDetailTheStepsWouldKeep) {
  const Case& c = GetParam();
  const Bitmap picture = checkered(c.contrast, c.patches);
  // Seven threads split the block rows unevenly.
  for (unsigned threads : {1u, 7u}) {
    const ImagingContext context(threads);
    EXPECT_EQ(chooseSubsampling(context, picture.rows(), c.chrominanceFactor), c.expected)
        << threads;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SamplingChoice,
    testing::Values(
        // Nothing to lose: halved both ways, even at the finest steps.
        Case{60, 0, 1, Subsampling::Both},
        // Detail everywhere: full chroma while the steps would keep it,
        // halved down the columns where they keep only part of it, halved
        // both ways where the coarsest steps drop it anyway.
        Case{60, -1, 1, Subsampling::Full}, Case{6, -1, 1, Subsampling::Full},
        Case{6, -1, 30, Subsampling::Vertical}, Case{6, -1, 255, Subsampling::Both},
        // Sharp colour in a few places: two blocks of 400 are below the
        // peak, eight are not.
        Case{60, 2, 35, Subsampling::Both}, Case{60, 8, 35, Subsampling::Vertical},
        Case{60, 8, 1, Subsampling::Vertical}));

}  // namespace
}  // namespace vorlux
