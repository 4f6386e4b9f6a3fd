// The chroma sampling chosen from a picture's own chroma detail.
#include "imaging/jpeg/sampling_choice.h"

#include <gtest/gtest.h>

#include "imaging/bitmap.h"
#include "imaging/imaging_context.h"

namespace vorlux {
namespace {

enum class Pattern { Flat, ColumnStripes, RowStripes, Checkerboard };

// Grey with red and green one pixel apart in the pattern's directions,
// `contrast` either side of grey in the red and green channels.
Bitmap patterned(Pattern pattern, int contrast) {
  Bitmap b;
  EXPECT_EQ(Bitmap::create(64, 48, b), Status::Ok);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const bool odd = pattern == Pattern::ColumnStripes  ? x % 2
                       : pattern == Pattern::RowStripes   ? y % 2
                       : pattern == Pattern::Checkerboard ? (x + y) % 2
                                                          : false;
      uint8_t* px = b.pixels() + y * b.stride() + 3 * x;
      px[0] = 128;
      px[1] = uint8_t(odd ? 128 + contrast : 128 - contrast);
      px[2] = uint8_t(odd ? 128 - contrast : 128 + contrast);
    }
  return b;
}

struct Case {
  Pattern pattern;
  int contrast, chrominanceFactor;
  Subsampling expected;
};

class SamplingChoice : public testing::TestWithParam<Case> {};

TEST_P(SamplingChoice, KeepsTheDirectionsWhoseChromaDetailTheStepsWouldKeep) {
  const Case& c = GetParam();
  const Bitmap picture = patterned(c.pattern, c.contrast);
  // Seven threads split the rows where the three-row window starts afresh.
  for (unsigned threads : {1u, 7u}) {
    const ImagingContext context(threads);
    EXPECT_EQ(chooseSubsampling(context, picture.rows(), c.chrominanceFactor), c.expected)
        << threads;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SamplingChoice,
                         testing::Values(
                             // Nothing to lose: halved both ways, even at the finest steps.
                             Case{Pattern::Flat, 60, 1, Subsampling::Both},
                             // Detail along the rows keeps the full width, and so on.
                             Case{Pattern::ColumnStripes, 60, 1, Subsampling::Vertical},
                             Case{Pattern::RowStripes, 60, 1, Subsampling::Horizontal},
                             Case{Pattern::Checkerboard, 60, 1, Subsampling::Full},
                             // Faint detail that coarse steps drop anyway.
                             Case{Pattern::Checkerboard, 6, 1, Subsampling::Full},
                             Case{Pattern::Checkerboard, 6, 255, Subsampling::Both},
                             Case{Pattern::ColumnStripes, 6, 255, Subsampling::Both}));

}  // namespace
}  // namespace vorlux
