/*
 * Checks the resampler against a slow double-precision Lanczos reference computed here, and
 * against properties that need no reference, such as flat colours staying flat and gradients
 * staying in order. Pictures are made from a function of position and channel, resampled, and
 * compared byte by byte. The reference builds one weight matrix per axis and applies them in turn,
 * across and then down. The last tests compare the processor-specific loops with the portable
 * ones, first loop by loop and then over whole pictures, and accept no difference at all.
 */
#include "imaging/resample/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "imaging/imaging_context.h"
#include "imaging/resample/resample_kernels.h"

using vorlux::Bitmap;
using vorlux::Status;

namespace {

using Pattern = std::function<int(int x, int y, int channel)>;

Bitmap makePicture(int width, int height, const Pattern& pattern) {
  Bitmap block;
  // EXPECT rather than ASSERT, since googletest's fatal assertions return without a value and this
  // function returns a Bitmap. The pattern's int is cut to eight bits below, so patterns must keep
  // to 0..255.
  EXPECT_EQ(Bitmap::create(width, height, block), Status::Ok);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) block.row(y)[3 * x + c] = uint8_t(pattern(x, y, c));
  return block;
}

// Busy but not pure noise: a few waves and a hash, different per channel.
int texture(int x, int y, int c) {
  const double wave = 90 * std::sin(x * 0.37 + c) + 60 * std::cos(y * 0.23 - c);
  const unsigned hash =
      (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (unsigned(c) * 83492791u);
  // The waves reach 150 either way and the hash adds -20..20, so the sum can run from about -42 to
  // 298 and has to be clamped before it becomes a byte.
  return std::clamp(int(128 + wave) + int(hash % 41) - 20, 0, 255);
}

double lanczos3(double x) {
  auto sinc = [](double v) {
    // The limit at zero is taken explicitly, as the formula would divide 0 by 0 there.
    return v == 0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v);
  };
  return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
}

// Straightforward resampling of one axis in double precision: the kernel sits
// on the centre of each output pixel, is widened by the shrink factor, and
// samples past the edge repeat the edge sample.
std::vector<std::vector<double>> axisMatrix(int in, int out) {
  std::vector<std::vector<double>> m(out, std::vector<double>(in, 0.0));
  const double scale = double(in) / out;
  // When enlarging, scale is below 1 and the kernel keeps its own width of three input pixels each
  // side; when shrinking it grows with the scale, so every input pixel is covered.
  const double widen = std::max(1.0, scale);
  for (int i = 0; i < out; ++i) {
    // For 64 to 16 pixels the scale is 4, so output pixel 0 is centred at 2.0 and the kernel
    // reaches 12 input pixels each way. The loop then runs j from -11 to 15, one further than
    // needed at each end, where the weight is simply 0.
    const double centre = (i + 0.5) * scale;
    double sum = 0;
    for (int j = int(std::floor(centre - 3 * widen)) - 1; j <= int(centre + 3 * widen) + 1; ++j) {
      const double w = lanczos3((j + 0.5 - centre) / widen);
      // Added, not assigned: in that example j from -11 to 0 all land on column 0, which is how
      // the edge sample is repeated.
      m[i][std::clamp(j, 0, in - 1)] += w;
      sum += w;
    }
    // The sampled weights do not sum to exactly one; dividing by their sum keeps the brightness
    // unchanged.
    for (double& w : m[i]) w /= sum;
  }
  return m;
}

std::vector<uint8_t> referenceResample(const Bitmap& src, int width, int height) {
  const auto mx = axisMatrix(src.width(), width);
  const auto my = axisMatrix(src.height(), height);
  // Source height by output width, kept as unrounded doubles so that the only rounding happens
  // once, after the vertical pass.
  std::vector<double> mid(size_t(src.height()) * width * 3, 0.0);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < width; ++x)
      for (int j = 0; j < src.width(); ++j)
        if (mx[x][j] != 0)
          for (int c = 0; c < 3; ++c)
            mid[(size_t(y) * width + x) * 3 + c] += mx[x][j] * src.row(y)[3 * j + c];
  std::vector<double> acc(size_t(width) * 3);
  std::vector<uint8_t> out(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int j = 0; j < src.height(); ++j)
      if (my[y][j] != 0)
        for (int x = 0; x < width * 3; ++x) acc[x] += my[y][j] * mid[size_t(j) * width * 3 + x];
    // The kernel's negative lobes can push a sum below 0 or above 255 next to a sharp edge, so it
    // is clamped before the conversion to a byte.
    for (int x = 0; x < width * 3; ++x)
      out[size_t(y) * width * 3 + x] = uint8_t(std::lround(std::clamp(acc[x], 0.0, 255.0)));
  }
  return out;
}

// The wanted pixels must be packed without gaps and have the size of the bitmap, whose own rows
// are reached through row().
int maxDifference(const Bitmap& got, const std::vector<uint8_t>& want) {
  int worst = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width() * 3; ++x)
      worst = std::max(worst, std::abs(got.row(y)[x] - want[size_t(y) * got.width() * 3 + x]));
  return worst;
}

struct SizeCase {
  const char* name;
  int inW, inH, outW, outH;
};

// The small sizes put the kernel past both edges at once: with one input pixel every weight falls
// on it, and from 5000 to 3 pixels the kernel reaches 5000 input pixels each way.
const SizeCase kSizes[] = {
    {"Shrink4x", 64, 48, 16, 12},
    {"Enlarge", 40, 30, 97, 71},
    {"WiderAndShorter", 50, 40, 83, 9},
    {"NarrowerAndTaller", 50, 20, 20, 61},
    {"SameSize", 33, 21, 33, 21},
    {"TinyToTiny", 3, 3, 3, 3},
    {"TinyToLarge", 3, 3, 300, 200},
    {"LargeToTiny", 300, 200, 3, 3},
    {"VeryWideToTiny", 5000, 4, 3, 3},
    {"OnePixelWide", 1, 50, 7, 25},
    {"OnePixel", 1, 1, 5, 4},
    {"OnePixelTall", 17, 1, 5, 3},
    {"OddWidths", 31, 17, 29, 19},
    {"BigEnoughForThreads", 800, 600, 1000, 700},
    {"BigShrinkForThreads", 1200, 900, 301, 222},
};

class ResampleSizes : public testing::TestWithParam<SizeCase> {};

// One level of difference is allowed because the kernels work with float weights while the
// reference uses doubles.
TEST_P(ResampleSizes, MatchesReferenceWithinOne) {
  const SizeCase& s = GetParam();
  const Bitmap src = makePicture(s.inW, s.inH, texture);
  Bitmap out;
  ASSERT_EQ(vorlux::resample(src, s.outW, s.outH, out).status, Status::Ok);
  ASSERT_EQ(out.width(), s.outW);
  ASSERT_EQ(out.height(), s.outH);
  EXPECT_LE(maxDifference(out, referenceResample(src, s.outW, s.outH)), 1);
}

TEST_P(ResampleSizes, FlatColourStaysExactlyFlat) {
  const SizeCase& s = GetParam();
  // Clamping could hide weights that sum to more than one at 255, and 0 hides any sum; 131 shows
  // an error in either direction.
  const int colour[3] = {0, 131, 255};
  const Bitmap src = makePicture(s.inW, s.inH, [&](int, int, int c) { return colour[c]; });
  Bitmap out;
  ASSERT_EQ(vorlux::resample(src, s.outW, s.outH, out).status, Status::Ok);
  for (int y = 0; y < s.outH; ++y)
    for (int x = 0; x < s.outW; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(out.row(y)[3 * x + c], colour[c]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResampleSizes, testing::ValuesIn(kSizes),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Resample, GradientStaysMonotonic) {
  const struct { int inW, outW; } cases[] = {{200, 37}, {20, 173}, {256, 255}};
  for (const auto& s : cases) {
    // The brightest value is 250 + 2 * 2 = 254, so the ramp never wraps in a byte, and the channel
    // offset tells the channels apart.
    const Bitmap src =
        makePicture(s.inW, 6, [&](int x, int, int c) { return x * 250 / (s.inW - 1) + 2 * c; });
    Bitmap out;
    ASSERT_EQ(vorlux::resample(src, s.outW, 4, out).status, Status::Ok);
    for (int y = 0; y < out.height(); ++y)
      for (int x = 1; x < out.width(); ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_LE(out.row(y)[3 * (x - 1) + c], out.row(y)[3 * x + c])
              << s.inW << "->" << s.outW << " at " << x;
  }
}

TEST(Resample, ShrinkingKeepsTheMeanColour) {
  const Bitmap src = makePicture(400, 300, texture);
  Bitmap out;
  ASSERT_EQ(vorlux::resample(src, 100, 75, out).status, Status::Ok);
  for (int c = 0; c < 3; ++c) {
    double in = 0, shrunk = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) in += src.row(y)[3 * x + c];
    for (int y = 0; y < 75; ++y)
      for (int x = 0; x < 100; ++x) shrunk += out.row(y)[3 * x + c];
    // The means may differ slightly, since output pixels are rounded to whole levels and the edge
    // samples are repeated.
    EXPECT_NEAR(shrunk / (100 * 75), in / (400 * 300), 0.5) << "channel " << c;
  }
}

// A point-sampling or unwidened filter would alias the pattern into stripes;
// an area filter averages it to grey.
TEST(Resample, CheckerboardShrunkFourTimesIsMidGrey) {
  const Bitmap src = makePicture(96, 80, [](int x, int y, int) { return (x + y) % 2 ? 255 : 0; });
  Bitmap out;
  // Output pixel x is centred at 4x + 2 and reaches 12 input pixels each way: pixel 2 still reads
  // from -2, past the edge, while pixel 3 starts at 2.
  ASSERT_EQ(vorlux::resample(src, 24, 20, out).status, Status::Ok);
  // The outer three pixels see the repeated edge, which is not a checkerboard.
  for (int y = 3; y < 17; ++y)
    for (int x = 3; x < 21; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.row(y)[3 * x + c], 127.5, 2.0) << x << "," << y;
}

TEST(Resample, ReusesTheTargetBlockOfTheSameSize) {
  const Bitmap src = makePicture(50, 40, texture);
  Bitmap out;
  ASSERT_EQ(vorlux::resample(src, 20, 10, out).status, Status::Ok);
  // An unchanged address after the second call shows that the block already held was written
  // again.
  const uint8_t* pixels = out.pixels();
  ASSERT_EQ(vorlux::resample(src, 20, 10, out).status, Status::Ok);
  EXPECT_EQ(out.pixels(), pixels);
}

TEST(Resample, RefusesNonsense) {
  const Bitmap src = makePicture(10, 10, texture);
  const Bitmap none;
  Bitmap out;
  EXPECT_EQ(vorlux::resample(src, 0, 5, out).status, Status::BadArgument);
  EXPECT_EQ(vorlux::resample(src, 5, -3, out).status, Status::BadArgument);
  EXPECT_EQ(vorlux::resample(none, 5, 5, out).status, Status::NoPicture);
  // 40000 by 3 is few pixels but too long a side; 20000 by 20000 has shorter sides but 400 million
  // pixels.
  EXPECT_EQ(vorlux::resample(src, 40000, 3, out).status, Status::TooLarge);
  EXPECT_EQ(vorlux::resample(src, 20000, 20000, out).status, Status::TooLarge);
  // Writing into the source would destroy pixels still to be read, so it is refused and the
  // picture keeps its size.
  Bitmap self = makePicture(10, 10, texture);
  EXPECT_EQ(vorlux::resample(self, 5, 5, self).status, Status::BadArgument);
  EXPECT_EQ(self.width(), 10);
  // All the refusals above but the last shared this target, and none of them may have given it a
  // picture.
  EXPECT_TRUE(out.isNull());
}

// The processor-specific loops give the portable ones' bits, in their
// vectors and in the columns left over.
TEST(ResampleKernels, FastAndPortableGiveTheSameBits) {
  const auto& fast = vorlux::resampleKernels(vorlux::widestInstructionSet());
  const auto& portable = vorlux::resampleKernels(vorlux::InstructionSet::Portable);
  const int count = 3 * 37;  // not a multiple of the vector width
  std::vector<std::vector<uint8_t>> rows(5, std::vector<uint8_t>(count));
  for (int k = 0; k < 5; ++k)
    for (int x = 0; x < count; ++x) rows[k][x] = uint8_t(texture(x, k, 0));
  const uint8_t* rowPtrs[5];
  for (int k = 0; k < 5; ++k) rowPtrs[k] = rows[k].data();
  // Negative at the ends and summing to one, like a real row of Lanczos weights.
  const float weights[5] = {-0.05f, 0.3f, 0.6f, 0.2f, -0.05f};

  std::vector<float> a(count + 16), b(count + 16);
  fast.verticalBytes(rowPtrs, weights, 5, count, a.data());
  portable.verticalBytes(rowPtrs, weights, 5, count, b.data());
  // The whole vectors are compared, including the 16 spare floats, so a loop that writes other
  // values than zero past count on one side only is caught.
  ASSERT_EQ(a, b);

  // Both passes are fed the same rows; a and b are known to be equal here, so mixing them changes
  // nothing.
  const float* floatRows[5] = {a.data(), a.data(), b.data(), a.data(), b.data()};
  std::vector<uint8_t> ba(count), bb(count);
  fast.verticalFloats(floatRows, weights, 5, count, ba.data());
  portable.verticalFloats(floatRows, weights, 5, count, bb.data());
  EXPECT_EQ(ba, bb);

  // Six taps: four in the loop, two after it.
  const int width = 13, taps = 6;
  const float horizontalWeights[taps] = {-0.03f, 0.11f, 0.41f, 0.37f, 0.17f, -0.03f};
  std::vector<int> start(width);
  std::vector<float> hw(width * taps);
  for (int x = 0; x < width; ++x) {
    // The last column starts at 12 * 25 / 13 = 23 and its six taps end at pixel 28, inside the 37
    // pixels of the row.
    start[x] = (x * 25) / width;
    // Each column's weights are scaled a little differently, so a loop that picks up a
    // neighbouring column's weights gives another result.
    for (int k = 0; k < taps; ++k)
      hw[x * taps + k] = horizontalWeights[k] * (1.0f + 0.01f * float(x));
  }
  std::vector<float> ha(3 * width + 1), hb(3 * width + 1);
  fast.horizontal(a.data(), start.data(), hw.data(), taps, width, ha.data());
  portable.horizontal(a.data(), start.data(), hw.data(), taps, width, hb.data());
  // Only the 39 floats of the 13 pixels have to agree; the spare one at the end is left out.
  for (int x = 0; x < 3 * width; ++x) ASSERT_EQ(ha[x], hb[x]) << x;
}

// Whole pictures, shrunk and enlarged, on every instruction set this
// processor runs.
TEST(ResampleKernels, EveryInstructionSetMakesThePortablePicture) {
  const Bitmap src = makePicture(301, 203, texture);
  for (auto [w, h] : {std::pair{97, 61}, std::pair{640, 419}}) {
    Bitmap expected;
    ASSERT_EQ(vorlux::resample(
                  vorlux::ImagingContext(0, vorlux::startThread, vorlux::InstructionSet::Portable),
                  src, w, h, expected)
                  .status,
              Status::Ok);
    for (auto set : {vorlux::InstructionSet::Avx2, vorlux::InstructionSet::Avx512}) {
      // The comparison relies on the enumerators being ordered from narrow to wide; running a set
      // the processor lacks would stop the test with an illegal instruction.
      if (set > vorlux::widestInstructionSet()) continue;
      Bitmap out;
      ASSERT_EQ(
          vorlux::resample(vorlux::ImagingContext(0, vorlux::startThread, set), src, w, h, out)
              .status,
          Status::Ok);
      // Compared row by row over the pixel bytes only, so the first differing row is named and
      // nothing beyond a row's pixels counts.
      for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(out.row(y), expected.row(y), size_t(w) * 3), 0)
            << w << "x" << h << " row " << y << " on " << vorlux::nameOf(set);
    }
  }
}

}  // namespace
