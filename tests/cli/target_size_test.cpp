// The search for the finest factors that fit a size, against a model encoder
// whose sizes are known for every pair of factors.
#include "cli/target_size.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorlux;
using namespace vorlux::cli;

namespace {

// Sizes fall as either factor grows, luminance weighing more, like JPEG.
size_t modelSize(const JpegSettings& s) {
  // Ranges from 250000 bytes at 1/1 down to 1953 at 255/255; the limits in the tests are picked
  // against these two ends.
  return size_t(2'000'000.0 / (3.0 * s.luminanceFactor + s.chrominanceFactor + 4));
}

Encode modelEncoder(int* calls = nullptr) {
  return [calls](const JpegSettings& s, std::vector<uint8_t>& out) {
    if (calls) ++*calls;
    // The fill byte records the luminance factor, so a test can tell which trial's output it was
    // handed.
    out.assign(modelSize(s), uint8_t(s.luminanceFactor));
    return Status::Ok;
  };
}

// Every step of the common scale, finest first, as the search walks it.
std::vector<JpegSettings> allSteps(int luma, int chroma) {
  std::vector<JpegSettings> steps;
  const int larger = std::max(luma, chroma), smaller = std::min(luma, chroma);
  // The bound is 255 * larger / smaller rounded up, so the last step has both factors at 255. For
  // 25/35 that is 357 steps, for 255/1 it is 65025.
  for (int t = 1; t <= (255 * larger + smaller - 1) / smaller; ++t) {
    JpegSettings s;
    // Early steps can round to 0, which the clamp lifts to 1: 20/100 at t = 2 gives 0.4, hence
    // 1/2. Neighbouring steps may therefore repeat a pair.
    s.luminanceFactor = int(std::clamp(std::lround(double(luma) * t / larger), 1L, 255L));
    s.chrominanceFactor = int(std::clamp(std::lround(double(chroma) * t / larger), 1L, 255L));
    steps.push_back(s);
  }
  return steps;
}

TEST(TargetSize, ChoosesTheFinestStepThatFitsAndKeepsTheRatio) {
  const struct { int luma, chroma; } bases[] = {{25, 35}, {20, 100}, {255, 1}, {1, 1}, {7, 7}};
  for (const auto& base : bases) {
    JpegSettings settings;
    settings.luminanceFactor = base.luma;
    settings.chrominanceFactor = base.chroma;
    settings.subsampling = Subsampling::Vertical;
    const std::vector<JpegSettings> steps = allSteps(base.luma, base.chroma);
    // 2000 is just above the coarsest size, so only steps near the end fit; 400000 exceeds even
    // 1/1, so the first step does.
    for (int64_t limit : {int64_t(2'000), int64_t(5'000), int64_t(20'000), int64_t(400'000)}) {
      SCOPED_TRACE(testing::Message() << base.luma << "/" << base.chroma << " limit " << limit);
      int calls = 0;
      const FactorSearch search = searchFactorsForSize(settings, limit, modelEncoder(&calls));
      // Sizes never grow along the steps, so the first fit is the finest.
      const auto finest = std::find_if(steps.begin(), steps.end(), [&](const JpegSettings& s) {
        return int64_t(modelSize(s)) <= limit;
      });
      ASSERT_EQ(search.status, Status::Ok);
      ASSERT_EQ(search.fits, finest != steps.end());
      if (!search.fits) {
        EXPECT_EQ(search.smallestBytes, modelSize(steps.back()));
        continue;
      }
      EXPECT_EQ(search.settings.luminanceFactor, finest->luminanceFactor);
      EXPECT_EQ(search.settings.chrominanceFactor, finest->chrominanceFactor);
      EXPECT_EQ(search.settings.subsampling, Subsampling::Vertical);
      EXPECT_EQ(search.jpeg.size(), modelSize(*finest));
      // Shows that the bytes belong to the chosen step and not to a later trial.
      EXPECT_EQ(search.jpeg.front(), uint8_t(finest->luminanceFactor));
      // Halving 65025 steps takes about 16 encodes, plus the two ends; a linear walk would far
      // exceed this.
      EXPECT_LE(calls, 20);
      EXPECT_EQ(search.encodes, calls);
    }
  }
}

TEST(TargetSize, AnEncoderFailureEndsTheSearch) {
  int calls = 0;
  const Encode failing = [&](const JpegSettings&, std::vector<uint8_t>&) {
    ++calls;
    return calls == 3 ? Status::OutOfMemory : Status::Ok;
  };
  const FactorSearch search = searchFactorsForSize(JpegSettings{}, 1'000'000, failing);
  // The coarsest and finest steps both "fit" (empty output); no third call.
  EXPECT_EQ(search.status, Status::Ok);
  EXPECT_EQ(calls, 2);
  // Here 1/1 is too large for 10000 bytes and 255/255 fits, so a third encode is needed. It fails
  // after filling its output, and the status must still win.
  const FactorSearch tight = searchFactorsForSize(
      JpegSettings{}, 10'000, [&, n = 0](const JpegSettings& s, std::vector<uint8_t>& out) mutable {
        out.assign(modelSize(s), 0);
        return ++n == 3 ? Status::OutOfMemory : Status::Ok;
      });
  EXPECT_EQ(tight.status, Status::OutOfMemory);
}

}  // namespace
