// --target-quality: the search for the coarsest factors that reach a score,
// against a model encoder and score known for every pair of factors, and
// the option as vorlux-cli runs it.
#include "cli/target_quality.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "batch_fixture.h"
#include "imaging/metrics/ssimulacra2.h"

using namespace vorlux;
using namespace vorlux::cli;
using jpeg_fixtures::readFile;

namespace {

// Scores fall as either factor grows, luminance weighing more.
double modelScore(const JpegSettings& s) {
  // Factors 1 and 1 give 99.6, the best score there is, and 255 and 255 give -2. A target of 101
  // is thus out of reach.
  return 100.0 - 0.3 * s.luminanceFactor - 0.1 * s.chrominanceFactor;
}

// The model's "file" carries its factors, so the score can be read back.
Encode modelEncoder() {
  return [](const JpegSettings& s, std::vector<uint8_t>& out) {
    // Factors run from 1 to 255, so each fits its byte.
    out = {uint8_t(s.luminanceFactor), uint8_t(s.chrominanceFactor)};
    return Status::Ok;
  };
}

// Counts its calls through the pointer, which must outlive the returned function.
Score modelScorer(int* calls) {
  return [calls](const std::vector<uint8_t>& jpeg, double& score) {
    ++*calls;
    score = modelScore({.luminanceFactor = jpeg[0], .chrominanceFactor = jpeg[1]});
    return Status::Ok;
  };
}

TEST(TargetQuality, ChoosesTheCoarsestStepThatReachesTheScore) {
  // Either factor may be the larger one. 255 and 1 make the longest scale, 1 and 1 the shortest.
  const struct { int luma, chroma; } bases[] = {{25, 35}, {20, 100}, {255, 1}, {1, 1}};
  for (const auto& base : bases) {
    const JpegSettings settings{.luminanceFactor = base.luma,
                                .chrominanceFactor = base.chroma,
                                .subsampling = Subsampling::Full};
    const int larger = std::max(base.luma, base.chroma);
    for (double target : {101.0, 99.0, 95.0, 80.0, 60.0, 0.0}) {
      SCOPED_TRACE(testing::Message() << base.luma << "/" << base.chroma << " target " << target);
      // The expected answer by walking every step of the common scale.
      std::optional<JpegSettings> coarsest;
      // The last step is where the smaller factor reaches 255 too, rounded up: 255 * 35 / 25 = 357
      // for 25/35, and 65025 for 255/1. The larger factor has long been held at 255 by then.
      const int steps =
          (255 * larger + std::min(base.luma, base.chroma) - 1) / std::min(base.luma, base.chroma);
      for (int t = 1; t <= steps; ++t) {
        // Step t makes the larger factor t and scales the other with it: 25/35 at step 7 is 5/7.
        // The clamp lifts a factor that rounds to 0, as 20/100 at step 1 would, to 1.
        const JpegSettings s{
            .luminanceFactor =
                int(std::clamp(std::lround(double(base.luma) * t / larger), 1L, 255L)),
            .chrominanceFactor =
                int(std::clamp(std::lround(double(base.chroma) * t / larger), 1L, 255L))};
        // Factors never shrink as t grows, so scores never rise and the last step that passes is
        // the coarsest. With 1/1 and a target of 95 that is step 12 at 95.2; step 13 gives 94.8.
        if (modelScore(s) >= target) coarsest = s;
      }
      int scored = 0;
      const QualitySearch search =
          searchFactorsForQuality(settings, target, modelEncoder(), modelScorer(&scored));
      ASSERT_EQ(search.status, Status::Ok);
      ASSERT_EQ(search.reached, coarsest.has_value());
      EXPECT_EQ(search.encodes, scored);
      // Halving 65025 steps takes about 16 tries, so 20 leaves a little room but rules out a walk
      // along the scale.
      EXPECT_LE(scored, 20);
      if (!coarsest) {
        // The finest step makes both factors 1, whatever the base.
        EXPECT_DOUBLE_EQ(search.score, modelScore({.luminanceFactor = 1, .chrominanceFactor = 1}));
        continue;
      }
      // The factors are compared, not the step, because neighbouring steps can round to the same
      // pair.
      EXPECT_EQ(search.settings.luminanceFactor, coarsest->luminanceFactor);
      EXPECT_EQ(search.settings.chrominanceFactor, coarsest->chrominanceFactor);
      EXPECT_EQ(search.settings.subsampling, Subsampling::Full);
      EXPECT_DOUBLE_EQ(search.score, modelScore(*coarsest));
      EXPECT_GE(search.score, target);
      EXPECT_EQ(search.jpeg, std::vector<uint8_t>({uint8_t(coarsest->luminanceFactor),
                                                   uint8_t(coarsest->chrominanceFactor)}));
    }
  }
}

TEST(TargetQuality, AScoringFailureEndsTheSearch) {
  int calls = 0;
  const QualitySearch search =
      searchFactorsForQuality({}, 80, modelEncoder(), [&](const std::vector<uint8_t>&, double&) {
        ++calls;
        return Status::OutOfMemory;
      });
  EXPECT_EQ(search.status, Status::OutOfMemory);
  EXPECT_FALSE(search.reached);
  // The first failure must end it: no second try with other factors, and the scorer's own status
  // comes back.
  EXPECT_EQ(calls, 1);
}

class TargetQualityCliTest : public BatchFixture {};

TEST_F(TargetQualityCliTest, PrintsTheFactorsAndTheScoreItReached) {
  writePicture(inPath("obrázek.png"), 160, 120, "PNG");
  const CliRun run = runCli({in, "--out-dir", out, "--target-quality", "80"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The chroma factor is printed first, so group 1 is chroma and group 2 luma.
  const auto match =
      QRegularExpression("factors used: chroma (\\d+), luma (\\d+); SSIMULACRA2 ([0-9.]+)")
          .match(run.out);
  ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();
  const DecodedPicture source = decodePicture(readFile(inPath("obrázek.png")));
  const DecodedPicture written = decodePicture(readFile(outPath("obrázek.jpg")));
  // Measured anew from the two files, so the printed score is checked against what was really
  // written.
  const double score = measureSsimulacra2(source.bitmap, written.bitmap).value;
  EXPECT_GE(score, 80.0);
  // Room for a score printed to two decimals, which can be off by 0.005.
  EXPECT_NEAR(score, match.captured(3).toDouble(), 0.006);
  // The file is the encoding with the printed factors.
  std::vector<uint8_t> expected;
  ASSERT_EQ(encodeJpeg(source.bitmap,
                       {.luminanceFactor = match.captured(2).toInt(),
                        .chrominanceFactor = match.captured(1).toInt()},
                       expected),
            Status::Ok);
  EXPECT_EQ(readFile(outPath("obrázek.jpg")), expected);
}

TEST_F(TargetQualityCliTest, NeverLargerKeepsASmallerSourceAndTargetSizeIsRefused) {
  // A source this coarse is small, and reaching 95 takes a finer, larger JPEG. The option must
  // then give the source's bytes unchanged and still succeed.
  const std::vector<uint8_t> small =
      jpeg_fixtures::libjpegEncode(jpeg_fixtures::smoothBitmap(160, 120), {.quality = 40});
  jpeg_fixtures::writeFile(inPath("malá.jpg"), small);
  const CliRun kept = runCli(
      {inPath("malá.jpg"), "-o", inPath("nová.jpg"), "--target-quality", "95", "--never-larger"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
  EXPECT_EQ(readFile(inPath("nová.jpg")), small);
  EXPECT_TRUE(kept.out.contains("kept the source's bytes")) << kept.out.toStdString();

  // From pixels, 4:2:0 never gives the picture back exactly. (From a JPEG's
  // own coefficients, the finest factors do.)
  writePicture(inPath("obrázek.png"), 160, 120, "PNG");
  const CliRun unreachable =
      runCli({inPath("obrázek.png"), "-o", inPath("x.jpg"), "--target-quality", "100"});
  EXPECT_EQ(unreachable.exitCode, 1);
  EXPECT_TRUE(unreachable.err.contains("cannot reach SSIMULACRA2 100.00: the finest factors give"))
      << unreachable.err.toStdString();

  // Wrong in the command line itself, hence exit code 2, unlike the target of 100 above, which is
  // valid but fails for this picture.
  for (const QStringList& wrong :
       {QStringList{"--target-quality", "80", "--target-size", "50%"},
        QStringList{"--target-quality", "101"}, QStringList{"--target-quality", "high"}}) {
    const CliRun refused = runCli(QStringList{inPath("malá.jpg"), "-o", inPath("y.jpg")} + wrong);
    EXPECT_EQ(refused.exitCode, 2) << wrong.join(' ').toStdString();
    EXPECT_TRUE(refused.err.contains("--target-quality")) << refused.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(inPath("y.jpg")));
}

}  // namespace
