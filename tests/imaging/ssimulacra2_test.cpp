// The perceptual metric against the reference implementation's scores, and
// the properties every caller relies on.
#include "imaging/metrics/ssimulacra2.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "imaging/imaging_context.h"
#include "imaging/instruction_set.h"
#include "imaging/io/picture_file.h"

namespace vorlux {
namespace {

const QString kFixtures = QStringLiteral(VORLUX_SOURCE_DIR "/tests/imaging/fixtures/ssimulacra2/");

Bitmap load(const QString& name) {
  Result<LoadedPicture> picture = loadPictureFile(kFixtures + name);
  EXPECT_EQ(picture.status, Status::Ok) << name.toStdString();
  return std::move(picture.value.bitmap);
}

// A smooth gradient with a few hard edges, the kind of content the maps react to.
Bitmap drawn(int width, int height) {
  Bitmap b;
  EXPECT_EQ(Bitmap::create(width, height, b), Status::Ok);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.row(y) + 3 * x;
      p[0] = uint8_t(40 + (x * 170) / std::max(1, width - 1));
      p[1] = uint8_t(((x / 5 + y / 7) % 2) ? 200 : 60);
      p[2] = uint8_t(30 + (y * 190) / std::max(1, height - 1));
    }
  return b;
}

Bitmap copyOf(const Bitmap& b) {
  Bitmap c;
  EXPECT_EQ(Bitmap::create(b.width(), b.height(), c), Status::Ok);
  std::copy(b.pixels(), b.pixels() + b.pixelBytes(), c.pixels());
  return c;
}

// The instruction sets this processor runs, narrowest first.
std::vector<InstructionSet> instructionSetsHere() {
  std::vector<InstructionSet> sets;
  for (InstructionSet set :
       {InstructionSet::Portable, InstructionSet::Avx2, InstructionSet::Avx512})
    if (set <= widestInstructionSet()) sets.push_back(set);
  return sets;
}

// The reference implementation's pairs: 768 x 512 photographs at several
// JPEG qualities, and crops of odd and tiny sizes, whose scales end in a
// half column or row, run out early, or span several strips.
TEST(Ssimulacra2, AgreesWithTheReferenceOnEveryPairToTheBitOnEveryInstructionSet) {
  QFile table(kFixtures + "ssimulacra2-reference.tsv");
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(table.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 34);  // a header, 27 photographs' pairs and 6 crops'
  const std::vector<InstructionSet> sets = instructionSetsHere();
  std::vector<double> worst(sets.size(), 0.0);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList row = lines[i].split('\t');
    ASSERT_EQ(row.size(), 3) << lines[i].toStdString();
    const Bitmap source = load(row[0]), compressed = load(row[1]);
    const double expected = row[2].toDouble();
    double first = 0;
    for (size_t s = 0; s < sets.size(); ++s) {
      const ImagingContext context(0, startThread, sets[s]);
      const double score = measureSsimulacra2(context, source, compressed).value;
      EXPECT_NEAR(score, expected, 0.10) << row[1].toStdString() << " " << nameOf(sets[s]);
      if (s == 0) first = score;
      EXPECT_EQ(std::bit_cast<uint64_t>(score), std::bit_cast<uint64_t>(first))
          << row[1].toStdString() << ": " << nameOf(sets[s]) << " " << score << " against "
          << nameOf(sets[0]) << " " << first;
      worst[s] = std::max(worst[s], std::abs(score - expected));
    }
  }
  for (size_t s = 0; s < sets.size(); ++s)
    std::printf("largest deviation from the reference, %s: %.4f\n", nameOf(sets[s]), worst[s]);
}

// width x height of b from its top left, b repeated where it is smaller.
Bitmap cropOf(const Bitmap& b, int width, int height) {
  Bitmap c;
  EXPECT_EQ(Bitmap::create(width, height, c), Status::Ok);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::copy_n(b.row(y % b.height()) + 3 * (x % b.width()), 3, c.row(y) + 3 * x);
  return c;
}

// Also on odd sizes, whose scales end in a half column or row and whose
// parts of rows and columns split unevenly between threads.
TEST(Ssimulacra2, TheThreadCountDoesNotChangeTheScore) {
  const Bitmap source = load("kleiber.png"), compressed = load("kleiber-q40-22.jpg");
  // 1538 x 1009: 1:2 in three strips, the last one column wide; 1:4 and
  // 1:8, which the two largest scales' strips make when more than one
  // thread measures, odd both ways.
  for (auto [w, h] : {std::pair{768, 512}, std::pair{599, 509}, std::pair{1538, 1009}}) {
    const Bitmap a = cropOf(source, w, h), b = cropOf(compressed, w, h);
    const double one = measureSsimulacra2(a, b, 1).value;
    for (int threads : {2, 3, 7}) EXPECT_EQ(measureSsimulacra2(a, b, threads).value, one) << w;
  }
}

// Identical pictures score 100 at every size, down to sizes where the scales
// run out; pictures too small for any scale are still measured at full size
// rather than waved through as identical.
TEST(Ssimulacra2, IdenticalPicturesScore100AndTinyOnesAreMeasured) {
  struct Case {
    int width, height;
    double invertedBelow;
  } cases[] = {{97, 61, 50}, {9, 300, 50}, {7, 7, 90}, {3, 2, 90}, {1, 1, 90}};
  for (auto [w, h, below] : cases) {
    const Bitmap a = drawn(w, h);
    EXPECT_DOUBLE_EQ(measureSsimulacra2(a, copyOf(a)).value, 100.0) << w << "x" << h;
    Bitmap b = copyOf(a);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3 * w; ++x) b.row(y)[x] = uint8_t(255 - b.row(y)[x]);
    const Result<double> inverted = measureSsimulacra2(a, b);
    ASSERT_TRUE(inverted.ok()) << w << "x" << h;
    EXPECT_TRUE(std::isfinite(inverted.value)) << w << "x" << h;
    EXPECT_LT(inverted.value, below) << w << "x" << h;
  }
}

TEST(Ssimulacra2, StrongerDamageScoresLower) {
  const Bitmap source = load("sunset.png");
  double previous = 100;
  for (const char* name :
       {"sunset-q90-11.jpg", "sunset-q70-11.jpg", "sunset-q40-11.jpg", "sunset-q15-11.jpg"}) {
    const double score = measureSsimulacra2(source, load(name)).value;
    EXPECT_LT(score, previous) << name;
    previous = score;
  }
}

TEST(Ssimulacra2, AStopOrADifferentSizeLeavesItUnmeasured) {
  const Bitmap a = drawn(64, 48);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(measureSsimulacra2(a, copyOf(a), 2, stop.get_token()).status, Status::Cancelled);
  EXPECT_EQ(measureSsimulacra2(a, drawn(64, 47)).status, Status::BadArgument);
}

}  // namespace
}  // namespace vorlux
