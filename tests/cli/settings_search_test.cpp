// The search for the settings that meet a score or a size, against a model
// encoder whose size and score are known for every setting.
#include "cli/settings_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

using namespace vorlux;
using namespace vorlux::cli;

namespace {

constexpr std::array kAllSamplings = {Subsampling::Both, Subsampling::Full, Subsampling::Horizontal,
                                      Subsampling::Vertical};

// Sizes shrink and scores fall as either factor grows, luminance weighing
// more; fuller chroma costs bytes and gains score, more so at fine factors.
// Factors in quarter steps, as the search moves them.
int fineLuma(const JpegSettings& s) { return 4 * s.luminanceFactor + s.luminanceQuarters; }
int fineChroma(const JpegSettings& s) { return 4 * s.chrominanceFactor + s.chrominanceQuarters; }
// The inverse of fineLuma and fineChroma: 103 becomes factor 25 and 3 quarters, and 1, the finest
// step, factor 0 and one quarter.
JpegSettings fine(int luma, int chroma, Subsampling sampling) {
  return {.luminanceFactor = luma / 4,
          .chrominanceFactor = chroma / 4,
          .subsampling = sampling,
          .luminanceQuarters = luma % 4,
          .chrominanceQuarters = chroma % 4};
}

size_t modelSize(const JpegSettings& s) {
  // Indexed by the numeric value of the sampling, like halvingLoss below. With a share of 1.0,
  // factors 25 and 35 are 100 and 140 quarters and give 2,000,000 / 79 + 900,000 / 37, cut to
  // 49,640 bytes.
  const double chromaShare[] = {1.0, 0.7, 0.45, 0.72};
  const double share = chromaShare[int(s.subsampling)];
  return size_t(2'000'000.0 / (0.75 * fineLuma(s) + 4) +
                share * 900'000.0 / (0.25 * fineChroma(s) + 2));
}
double modelScore(const JpegSettings& s) {
  const double halvingLoss[] = {0.0, 1.1, 2.3, 1.3};
  return 100.0 - 18.0 * std::log1p(0.05 * fineLuma(s)) - 4.5 * std::log1p(0.0375 * fineChroma(s)) -
         halvingLoss[int(s.subsampling)];
}

// The model's "file" carries its settings, so they can be read back. Counts
// the encodes, and the ones of a setting encoded before.
Encode modelEncoder(int* calls, int* repeats = nullptr) {
  // Shared, so that copies of the returned callable still recognise each other's settings as seen
  // before.
  auto seen = std::make_shared<std::set<std::tuple<int, int, int>>>();
  return [calls, repeats, seen](const JpegSettings& s, std::vector<uint8_t>& out) {
    ++*calls;
    // The insertion stands first so that the setting is recorded even when no repeats are counted.
    if (!seen->insert({fineLuma(s), fineChroma(s), int(s.subsampling)}).second && repeats)
      ++*repeats;
    // Even the coarsest setting gives over 4,000 bytes, so the five written below always fit.
    out.assign(modelSize(s), 0);
    out[0] = uint8_t(s.luminanceFactor), out[1] = uint8_t(s.chrominanceFactor);
    out[2] = uint8_t(s.subsampling);
    out[3] = uint8_t(s.luminanceQuarters), out[4] = uint8_t(s.chrominanceQuarters);
    return Status::Ok;
  };
}
JpegSettings settingsOf(const std::vector<uint8_t>& jpeg) {
  return {.luminanceFactor = jpeg[0],
          .chrominanceFactor = jpeg[1],
          .subsampling = Subsampling(jpeg[2]),
          .luminanceQuarters = jpeg[3],
          .chrominanceQuarters = jpeg[4]};
}
// Scores what the file carries, not what was asked for, so a score matched with the wrong file
// would show.
const Score modelScorer = [](const std::vector<uint8_t>& jpeg, double& score) {
  score = modelScore(settingsOf(jpeg));
  return Status::Ok;
};

constexpr int kFinest = 1, kCoarsest = 1023;  // a quarter, and factor 255 with three quarters

// Every quarter step of the common scale that keeps the base's ratio,
// finest first.
std::vector<JpegSettings> commonScale(const JpegSettings& base) {
  // Here t is the larger factor in quarters and the other follows by ratio. For base 25/35, which
  // is 100/140 in quarters, t = 70 gives 50/70.
  std::vector<JpegSettings> steps;
  const int luma = fineLuma(base), chroma = fineChroma(base);
  const int larger = std::max(luma, chroma), smaller = std::min(luma, chroma);
  const auto scaled = [&](int value, int t) {
    return int(std::clamp(std::lround(double(value) * t / larger), long(kFinest), long(kCoarsest)));
  };
  // The bound is 1023 * larger / smaller, rounded up, where the smaller factor reaches its limit
  // as well: 1433 for 100/140. The larger one stays clamped at 1023 long before that, and
  // neighbouring steps may round to the same setting.
  for (int t = kFinest; t <= (kCoarsest * larger + smaller - 1) / smaller; ++t)
    steps.push_back(fine(scaled(luma, t), scaled(chroma, t), base.subsampling));
  return steps;
}

struct Base {
  int luma, chroma;
};
// {255, 1} keeps one factor clamped over most of its scale. {1, 1} and {7, 7} have the same ratio
// and so the same scale, which means the place of the base on it must not change the result.
const Base kBases[] = {{25, 35}, {20, 100}, {255, 1}, {1, 1}, {7, 7}};

// What the search promises, walked setting by setting: for each sampling,
// the boundary on the common scale, then the chroma factor alone at the
// boundary's luma and its neighbour beyond the goal, then at lumas either
// side of the best so far.
TEST(SettingsSearch, ForAScoreFindsTheSmallestFileOfTheBoundaryAndItsChromaNeighbours) {
  for (const Base& base : kBases)
    for (const auto samplings :
         {std::span<const Subsampling>(kAllSamplings), std::span(kAllSamplings).subspan(1, 1)})
      for (double target : {101.0, 97.0, 90.0, 80.0, 60.0, 30.0}) {
        // The model's scores stay below 100, so a target of 101 is the case in which nothing can
        // be found.
        SCOPED_TRACE(testing::Message() << base.luma << "/" << base.chroma << " target " << target
                                        << " samplings " << samplings.size());
        std::optional<JpegSettings> expected;
        double best = -1e9;
        // The smallest file reaching the target at `luma`, kept when smaller.
        const auto tryLuma = [&](int luma, Subsampling sampling) {
          // A luma outside 1 to 1023 ends the loop at once, so the callers below may pass
          // neighbours beyond either end.
          for (int chroma = kFinest; chroma <= kCoarsest && luma >= kFinest && luma <= kCoarsest;
               ++chroma) {
            const JpegSettings s = fine(luma, chroma, sampling);
            if (modelScore(s) >= target && (!expected || modelSize(s) < modelSize(*expected)))
              expected = s;
          }
        };
        for (const Subsampling sampling : samplings) {
          const JpegSettings sampled{.luminanceFactor = base.luma,
                                     .chrominanceFactor = base.chroma,
                                     .subsampling = sampling};
          std::optional<JpegSettings> boundary;
          for (const JpegSettings& s : commonScale(sampled)) {
            best = std::max(best, modelScore(s));
            // Scores fall along the scale, so the last setting that reaches the target is the
            // coarsest one; hence no break.
            if (modelScore(s) >= target) boundary = s;
          }
          if (!boundary) continue;
          // One quarter more luma misses the target on the common scale, but a finer chroma may
          // make up for it in a smaller file.
          for (int luma : {fineLuma(*boundary), fineLuma(*boundary) + 1}) tryLuma(luma, sampling);
        }
        // Then the best one's luma half a factor, one and two either side.
        if (expected) {
          // A copy, because tryLuma may replace `expected` while the offsets are still to be taken
          // from the first choice.
          const JpegSettings first = *expected;
          for (int d : {-8, -4, -2, 2, 4, 8}) tryLuma(fineLuma(first) + d, first.subsampling);
        }
        int encodes = 0, repeats = 0;
        const SettingsSearch search = searchSettings({base.luma, base.chroma}, samplings,
                                                     {.leastScore = target, .mostBytes = {}},
                                                     modelEncoder(&encodes, &repeats), modelScorer);
        ASSERT_EQ(search.status, Status::Ok);
        ASSERT_EQ(search.found, expected.has_value());
        // The search's own count has to match the calls the model saw, and no setting may be
        // encoded twice.
        EXPECT_EQ(search.encodes, encodes);
        EXPECT_EQ(repeats, 0);
        // At most 200 encodes for four samplings and 110 for one, where trying the chroma factors
        // of a single luma one by one would take up to 1023.
        EXPECT_LE(encodes, 30 * int(samplings.size()) + 80);
        if (!expected) {
          // When nothing reaches the target, the search still reports the best score it could have
          // had on the common scale.
          EXPECT_DOUBLE_EQ(search.score.value_or(0), best);
          continue;
        }
        // Sizes are compared rather than settings, since two settings can come to the same number
        // of bytes. The settings reported are then checked against those the file carries.
        EXPECT_EQ(search.jpeg.size(), modelSize(*expected));
        const JpegSettings chosen = settingsOf(search.jpeg);
        EXPECT_EQ(search.settings, chosen);
        EXPECT_DOUBLE_EQ(search.score.value_or(0), modelScore(chosen));
        EXPECT_GE(*search.score, target);
      }
}

TEST(SettingsSearch, ForASizeFindsTheBestScoringFileThatFits) {
  for (const Base& base : kBases)
    for (const auto samplings :
         {std::span<const Subsampling>(kAllSamplings), std::span(kAllSamplings).subspan(3, 1)})
      for (int64_t limit :
           {int64_t(2'000), int64_t(30'000), int64_t(200'000), int64_t(5'000'000)}) {
        // 2,000 bytes is less than the model's coarsest file, so nothing fits; 5,000,000 is more
        // than its finest, about 821,000, so everything does.
        SCOPED_TRACE(testing::Message() << base.luma << "/" << base.chroma << " limit " << limit
                                        << " samplings " << samplings.size());
        std::optional<double> expected;
        size_t smallest = SIZE_MAX;
        for (const Subsampling sampling : samplings) {
          const JpegSettings sampled{.luminanceFactor = base.luma,
                                     .chrominanceFactor = base.chroma,
                                     .subsampling = sampling};
          std::optional<JpegSettings> boundary;
          for (const JpegSettings& s : commonScale(sampled)) {
            smallest = std::min(smallest, modelSize(s));
            // Sizes fall along the scale, so the first setting that fits is the finest one; for a
            // score it was the last that counted.
            if (!boundary && int64_t(modelSize(s)) <= limit) boundary = s;
          }
          if (!boundary) continue;
          // The luma one quarter finer does not fit on the common scale, but may with a coarser
          // chroma. At the finest boundary it would be 0, which the loop condition rules out.
          for (int luma : {fineLuma(*boundary) - 1, fineLuma(*boundary)})
            for (int chroma = kFinest; chroma <= kCoarsest && luma >= kFinest; ++chroma) {
              const JpegSettings s = fine(luma, chroma, sampling);
              if (int64_t(modelSize(s)) <= limit) {
                expected = std::max(expected.value_or(-1e9), modelScore(s));
                // The first chroma that fits is the finest, and so the best score at this luma;
                // coarser ones can only score lower.
                break;
              }
            }
        }
        int encodes = 0, repeats = 0;
        const SettingsSearch search = searchSettings({base.luma, base.chroma}, samplings,
                                                     {.leastScore = {}, .mostBytes = limit},
                                                     modelEncoder(&encodes, &repeats), modelScorer);
        ASSERT_EQ(search.status, Status::Ok);
        ASSERT_EQ(search.found, expected.has_value());
        EXPECT_EQ(search.encodes, encodes);
        EXPECT_EQ(repeats, 0);
        // Tighter than for a score, without the extra 80: here no further lumas around the best
        // one are tried.
        EXPECT_LE(encodes, 30 * int(samplings.size()));
        if (!expected) {
          EXPECT_EQ(search.smallestBytes, smallest);
          continue;
        }
        EXPECT_LE(int64_t(search.jpeg.size()), limit);
        // The score is what this goal maximises, so it is compared instead of the size.
        EXPECT_DOUBLE_EQ(search.score.value_or(0), *expected);
        const JpegSettings chosen = settingsOf(search.jpeg);
        EXPECT_EQ(search.settings, chosen);
      }
}

TEST(SettingsSearch, AFailureEndsTheSearch) {
  for (const SearchGoal& goal : {SearchGoal{.leastScore = 85, .mostBytes = {}},
                                 SearchGoal{.leastScore = {}, .mostBytes = 30'000}})
    for (int failingCall : {1, 3, 12}) {
      SCOPED_TRACE(testing::Message() << "call " << failingCall);
      int encodes = 0, scores = 0;
      const Encode encoder = modelEncoder(&encodes);
      const Encode failingEncoder = [&](const JpegSettings& s, std::vector<uint8_t>& out) {
        // The model encoder does the counting, so the call that fails without reaching it has to
        // be counted here.
        return encodes + 1 == failingCall ? (++encodes, Status::OutOfMemory) : encoder(s, out);
      };
      const SettingsSearch search =
          searchSettings({}, kAllSamplings, goal, failingEncoder, modelScorer);
      EXPECT_EQ(search.status, Status::OutOfMemory);
      // Equality shows that the search stopped at the failure and did not go on to another
      // setting.
      EXPECT_EQ(encodes, failingCall);
      const Score failingScorer = [&](const std::vector<uint8_t>& jpeg, double& score) {
        return ++scores == failingCall ? Status::OutOfMemory : modelScorer(jpeg, score);
      };
      const SettingsSearch scored =
          searchSettings({}, kAllSamplings, goal, modelEncoder(&encodes), failingScorer);
      // With a size as the goal, the number of files scored is left open, so a failing scorer is
      // checked only for a score.
      if (goal.leastScore) {
        EXPECT_EQ(scored.status, Status::OutOfMemory);
        EXPECT_EQ(scores, failingCall);
      }
    }
}

}  // namespace
