// --target-quality as vorlux-cli runs it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "batch_fixture.h"
#include "imaging/metrics/ssimulacra2.h"

using namespace vorlux;
using namespace vorlux::cli;
using jpeg_fixtures::readFile;

namespace {

// Asks the tool for a SSIMULACRA2 score instead of fixed factors, then checks the printed report
// against the file it wrote. The tests put pictures into the fixture's folders, run the tool, and
// decode, measure or re-encode the results with the library. They also cover a target that cannot
// be reached, options that conflict with it, and the automatic choice of chroma subsampling, with
// and without a target.
class TargetQualityCliTest : public BatchFixture {};

TEST_F(TargetQualityCliTest, PrintsTheFactorsAndTheScoreItReached) {
  writePicture(inPath("obrázek.png"), 160, 120, "PNG");
  const CliRun run = runCli({in, "--out-dir", out, "--target-quality", "80"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The groups are chroma, luma, sampling and score, in that order; the checks below take them by
  // number, so a new group in front would shift them.
  const auto match = QRegularExpression(
                         "factors used: chroma ([0-9.]+), luma ([0-9.]+), sampling (4:[42]:[420]); "
                         "SSIMULACRA2 ([0-9.]+)")
                         .match(run.out);
  ASSERT_TRUE(match.hasMatch()) << run.out.toStdString();
  const Result<DecodedPicture> source = decodePicture(readFile(inPath("obrázek.png")));
  const Result<DecodedPicture> written = decodePicture(readFile(outPath("obrázek.jpg")));
  const double score = measureSsimulacra2(source.value.bitmap, written.value.bitmap).value;
  EXPECT_GE(score, 80.0);
  // The report appears to carry two decimals, so rounding accounts for up to 0.005 and the rest is
  // slack. The target itself is checked on the unrounded score above.
  EXPECT_NEAR(score, match.captured(4).toDouble(), 0.006);
  // The file is the encoding with the printed factors.
  std::vector<uint8_t> expected;
  ASSERT_EQ(encodeJpeg(source.value.bitmap,
                       printedFactors(match.captured(1), match.captured(2),
                                      samplingNamed(match.captured(3))),
                       expected)
                .status,
            Status::Ok);
  // Equal bytes show that the printed factors and sampling are enough to make the same file again
  // by hand.
  EXPECT_EQ(readFile(outPath("obrázek.jpg")), expected);
}

TEST_F(TargetQualityCliTest, NeverLargerKeepsASmallerSourceAndTargetSizeIsRefused) {
  // At quality 40 the source is far smaller than an encoding that aims at 95. With --never-larger
  // the output is then the source byte for byte, and the run still succeeds.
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

  // A second target, a score above 100 and a word are all usage errors, exit code 2, whereas the
  // unreachable target above is a failure with 1. Each message has to name the option at fault.
  for (const QStringList& wrong :
       {QStringList{"--target-quality", "80", "--target-size", "50%"},
        QStringList{"--target-quality", "101"}, QStringList{"--target-quality", "high"}}) {
    const CliRun refused = runCli(QStringList{inPath("malá.jpg"), "-o", inPath("y.jpg")} + wrong);
    EXPECT_EQ(refused.exitCode, 2) << wrong.join(' ').toStdString();
    EXPECT_TRUE(refused.err.contains("--target-quality")) << refused.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(inPath("y.jpg")));
}

// --subsampling auto alone picks from the picture; a named sampling stays
// what it is, with a target too.
TEST_F(TargetQualityCliTest, SubsamplingAutoNamesTheSamplingItChose) {
  // Columns one pixel wide that alternate between red and green. Their Cr is about 198 and 69, so
  // averaging neighbours across would flatten both to about 134, while each column is constant
  // downwards. Halving the chroma vertically therefore costs nothing, and 4:4:0 is the expected
  // choice.
  QImage stripes(96, 64, QImage::Format_RGB888);
  for (int y = 0; y < stripes.height(); ++y)
    for (int x = 0; x < stripes.width(); ++x)
      stripes.setPixel(x, y, x % 2 ? qRgb(200, 60, 60) : qRgb(60, 200, 60));
  ASSERT_TRUE(stripes.save(inPath("pruhy.png")));
  writePicture(inPath("hladký.png"), 96, 64, "PNG");
  const struct {
    const char* picture;
    QStringList options;
    const char* note;
    int hSamp, vSamp;  // luma samples per chroma sample, read back from the file
  } cases[] = {
      {"pruhy.png", {"--subsampling", "auto", "--chroma", "1"}, "sampling used: 4:4:0", 1, 2},
      {"hladký.png", {"--subsampling", "auto"}, "sampling used: 4:2:0", 2, 2},
      {"pruhy.png", {"--subsampling", "3", "--target-quality", "70"}, "sampling 4:4:0", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const CliRun run = runCli(QStringList{inPath(c.picture), "-o", inPath("out.jpg")} + c.options);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(c.note)) << run.out.toStdString();
    // The sampling is read from the written JPEG as well, so a note that disagrees with the file
    // fails. 4:4:0 is one luma sample per chroma sample across and two down; 4:2:0 is two in both
    // directions.
    const jpeg_fixtures::JpegFacts facts = jpeg_fixtures::readFacts(readFile(inPath("out.jpg")));
    EXPECT_EQ(facts.hSamp, c.hSamp);
    EXPECT_EQ(facts.vSamp, c.vSamp);
  }
  const CliRun wrong = runCli({inPath("pruhy.png"), "-o", inPath("x.jpg"), "--subsampling", "4"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.err.contains("--subsampling")) << wrong.err.toStdString();
}

}  // namespace
