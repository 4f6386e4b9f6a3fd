// Whole pictures through the optimising encoder, checked with libjpeg-turbo's decoder.
#include "imaging/jpeg/optimising_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/jpeg/scan_scripts.h"
#include "imaging/jpeg/stored_decode.h"
#include "reference_codec.h"
#include "test_pictures.h"

namespace vorlux::jpeg {
namespace {

using test::Content;
using test::makePicture;
using test::referenceDecode;
using test::TestPicture;

struct Mode {
  const char* name;
  int hSamp, vSamp;
  bool gray;
};
constexpr Mode kModes[] = {
    {"444", 1, 1, false}, {"422", 2, 1, false}, {"420", 2, 2, false},
    {"440", 1, 2, false}, {"gray", 1, 1, true},
};

EncodeRequest requestFor(const TestPicture& p, const Mode& mode, int lumaFactor, int chromaFactor) {
  EncodeRequest r;
  r.pixels = p.source();
  r.lumaSteps = scaledLuminanceTable(4 * lumaFactor);
  r.chromaSteps = scaledChrominanceTable(4 * chromaFactor);
  r.lumaHSamp = mode.hSamp;
  r.lumaVSamp = mode.vSamp;
  r.grayscale = mode.gray;
  return r;
}

double meanAbsError(const TestPicture& p, const test::DecodedJpeg& d) {
  double sum = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < 3 * p.width; ++x)
      sum += std::abs(int(p.pixels[size_t(y * p.stride + x)]) -
                      int(d.pixels[size_t(y) * ((size_t(d.width) * 3 + 3) / 4 * 4) + size_t(x)]));
  return sum / (3.0 * p.width * p.height);
}

struct SizeCase {
  int width, height;
};
constexpr SizeCase kSizes[] = {{1, 1}, {17, 9}, {33, 65}, {64, 48}, {301, 123}};

class EveryModeAndSize : public ::testing::TestWithParam<std::tuple<Mode, SizeCase>> {};

// The file decodes to the right frame, close to the source; its baseline
// re-wrap and the pixels the encoder decodes from its blocks (what the
// preview shows) are exactly the file's pixels.
TEST_P(EveryModeAndSize, FileIsValidAndItsTwinAndDecodedPixelsMatchIt) {
  const auto [mode, size] = GetParam();
  const TestPicture p = makePicture(Content::Photo, size.width, size.height);
  OptimisingEncoder encoder;
  EncodedJpeg out;
  const int64_t stride = (int64_t(size.width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> decoded(size_t(stride) * size_t(size.height));
  ASSERT_EQ(
      encoder.encode(requestFor(p, mode, 10, 12), EncoderOptions{}, out, {decoded.data(), stride}),
      Status::Ok);
  const test::DecodedJpeg file = referenceDecode(out.file);
  EXPECT_EQ(out.decoded, StoredDecode::available());
  if (out.decoded) {
    EXPECT_EQ(decoded, file.pixels);
  }
  ASSERT_EQ(file.width, size.width);
  ASSERT_EQ(file.height, size.height);
  EXPECT_EQ(file.components, mode.gray ? 1 : 3);
  if (!mode.gray) {
    EXPECT_EQ(file.lumaHSamp, mode.hSamp);
    EXPECT_EQ(file.lumaVSamp, mode.vSamp);
  }
  EXPECT_EQ(file.progressive, out.progressive);
  if (!mode.gray) {
    EXPECT_LT(meanAbsError(p, file), 20.0);  // a misplaced block or channel is far off
  }
  const test::DecodedJpeg twin = referenceDecode(out.baseline());
  EXPECT_FALSE(twin.progressive);
  EXPECT_EQ(twin.pixels, file.pixels);
  // Its Huffman codes, counted by the encoder (partial MCUs included), are
  // the ones libjpeg would optimise for the same coefficients.
  EXPECT_EQ(test::referenceRecode(out.baseline()),
            std::vector<uint8_t>(out.baseline().begin(), out.baseline().end()));
  // So are the progressive file's, counted by the encoder scan by scan.
  if (out.progressive) {
    EXPECT_EQ(test::referenceRecode(out.file, out.script), out.file);
  }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Mode, SizeCase>>& info) {
  const Mode& mode = std::get<0>(info.param);
  const SizeCase& size = std::get<1>(info.param);
  return std::string(mode.name) + "_" + std::to_string(size.width) + "x" +
         std::to_string(size.height);
}

INSTANTIATE_TEST_SUITE_P(Encoder, EveryModeAndSize,
                         ::testing::Combine(::testing::ValuesIn(kModes),
                                            ::testing::ValuesIn(kSizes)),
                         caseName);

TEST(OptimisingEncoder, BytesAndPixelsDoNotDependOnTheThreadCount) {
  // Text on white also takes the deringing of white runs.
  for (Content content : {Content::Photo, Content::TextOnWhite})
    for (const Mode& mode : kModes) {
      const TestPicture p = makePicture(content, 517, 389, 11);
      const int64_t stride = (517 * 3 + 3) / 4 * 4;
      std::vector<uint8_t> first, firstDecoded;
      for (int threads : {1, 2, 3}) {
        const ImagingContext context(static_cast<unsigned>(threads));
        OptimisingEncoder encoder;
        EncoderOptions options;
        options.context = &context;
        EncodedJpeg out;
        std::vector<uint8_t> decoded(size_t(stride) * 389);
        ASSERT_EQ(
            encoder.encode(requestFor(p, mode, 8, 10), options, out, {decoded.data(), stride}),
            Status::Ok);
        if (threads == 1) {
          first = out.file;
          firstDecoded = decoded;
        } else {
          EXPECT_EQ(out.file, first)
              << int(content) << " " << mode.name << " with " << threads << " threads";
          EXPECT_EQ(decoded, firstDecoded)
              << int(content) << " " << mode.name << " with " << threads << " threads";
        }
      }
    }
}

// Optimised levels against every coefficient rounded, at equal factors.
// Deringing white runs raises the levels of some blocks above those of the
// pixels as they are: speckles on white at the finest factor grow past
// plain quantisation unless such blocks are held to its bits.
TEST(OptimisingEncoder, NeverBiggerThanPlainQuantisation) {
  for (Content content : {Content::Photo, Content::Text, Content::Noise, Content::Gradient,
                          Content::TextOnWhite, Content::SpecklesOnWhite})
    for (int factor : {1, 4, 12, 25, 60, 255})
      for (const Mode& mode : {kModes[0], kModes[2], kModes[4]}) {
        const TestPicture p = makePicture(content, 160, 120, uint32_t(factor));
        OptimisingEncoder encoder;
        EncodedJpeg optimal, plain;
        EncoderOptions options;
        ASSERT_EQ(encoder.encode(requestFor(p, mode, factor, factor), options, optimal),
                  Status::Ok);
        options.optimiseQuantisation = false;
        options.tryProgressive = false;
        ASSERT_EQ(encoder.encode(requestFor(p, mode, factor, factor), options, plain), Status::Ok);
        EXPECT_LE(optimal.file.size(), plain.file.size())
            << int(content) << " factor " << factor << " " << mode.name;
      }
}

// Chroma that a decoder's upsampling could have made from some halved
// planes: halving finds those planes again, so the decode (libjpeg's triangle
// upsampling) comes back close to the source; averaging each pair of pixels
// would blur it by several levels. Odd sizes and several MCU rows, so edges
// and the rows halving reads around each MCU row are covered.
TEST(OptimisingEncoder, SubsampledChromaComesBackAfterTheDecodersUpsampling) {
  // Along one direction: 3/4 of the nearer, 1/4 of the farther sample.
  auto upsampled = [](const std::vector<float>& d, int i, bool halved) {
    if (!halved) return d[size_t(i)];
    const int n = int(d.size()), k = std::min(i / 2, n - 1);
    const int other = std::clamp(i % 2 ? k + 1 : k - 1, 0, n - 1);
    return 0.75f * d[size_t(k)] + 0.25f * d[size_t(other)];
  };
  for (const Mode& mode : {kModes[1], kModes[2], kModes[3]}) {
    const int width = 75, height = 53;
    const bool halveH = mode.hSamp == 2, halveV = mode.vSamp == 2;
    const int cw = halveH ? (width + 1) / 2 : width, ch = halveV ? (height + 1) / 2 : height;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> level(-50, 50);
    std::vector<float> cb(size_t(cw) * size_t(ch)), cr(cb.size());
    for (float& v : cb) v = level(rng);
    for (float& v : cr) v = level(rng);
    // Full-resolution chroma: columns first, then rows.
    auto full = [&](const std::vector<float>& plane, int x, int y) {
      std::vector<float> column(static_cast<size_t>(ch));
      for (int r = 0; r < ch; ++r) {
        std::vector<float> row(plane.begin() + r * cw, plane.begin() + (r + 1) * cw);
        column[size_t(r)] = upsampled(row, x, halveH);
      }
      return upsampled(column, y, halveV);
    };
    TestPicture p;
    p.width = width, p.height = height, p.stride = (3 * width + 3) / 4 * 4;
    p.pixels.resize(size_t(p.stride) * size_t(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const float b = full(cb, x, y), r = full(cr, x, y);
        uint8_t* px = &p.pixels[size_t(y * p.stride + 3 * x)];
        px[0] = uint8_t(std::lround(128 + 1.772f * b));
        px[1] = uint8_t(std::lround(128 - 0.344136f * b - 0.714136f * r));
        px[2] = uint8_t(std::lround(128 + 1.402f * r));
      }
    EncodeRequest request = requestFor(p, mode, 1, 1);
    request.lumaSteps.fill(1);
    request.chromaSteps.fill(1);
    EncoderOptions options;
    options.optimiseQuantisation = false;
    options.chromaHalving = ChromaHalving::LeastSquares;
    // Slices of MCU rows on three threads give the bytes of one.
    const ImagingContext one(1), three(3);
    OptimisingEncoder encoder;
    EncodedJpeg out, sliced;
    options.context = &one;
    ASSERT_EQ(encoder.encode(request, options, out), Status::Ok);
    options.context = &three;
    ASSERT_EQ(encoder.encode(request, options, sliced), Status::Ok);
    EXPECT_EQ(sliced.file, out.file) << mode.name;
    EXPECT_LT(meanAbsError(p, referenceDecode(out.file)), 1.0) << mode.name;
  }
}

// Mean absolute error of the columns [x0, x1) of a decode.
double meanAbsError(const TestPicture& p, const test::DecodedJpeg& d, int x0, int x1) {
  const size_t decodedStride = (size_t(d.width) * 3 + 3) / 4 * 4;
  double sum = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 3 * x0; x < 3 * x1; ++x)
      sum += std::abs(int(p.pixels[size_t(y * p.stride + x)]) -
                      int(d.pixels[size_t(y) * decodedStride + size_t(x)]));
  return sum / (3.0 * (x1 - x0) * p.height);
}

// A soft ramp on the left, strong noise on the right: adaptive quantisation
// (made strong here, so its effect stands out) takes its bytes from the noise,
// where errors hide, and leaves the ramp as it was.
TEST(OptimisingEncoder, AdaptiveQuantisationSavesOnTextureNotOnFlatAreas) {
  TestPicture p;
  p.width = 128, p.height = 64, p.stride = 3 * 128;
  p.pixels.resize(size_t(p.stride) * size_t(p.height));
  std::mt19937 rng(7);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int noise = 60 + int(rng() % 120);
      for (int c = 0; c < 3; ++c)
        p.pixels[size_t(y * p.stride + 3 * x + c)] = uint8_t(x < 64 ? 90 + x / 4 + 10 * c : noise);
    }
  for (const Mode& mode : {kModes[0], kModes[2]}) {
    OptimisingEncoder encoder;
    EncoderOptions options;
    EncodedJpeg adaptive, uniform;
    options.masking.strength = 3;
    ASSERT_EQ(encoder.encode(requestFor(p, mode, 4, 4), options, adaptive), Status::Ok);
    options.masking.strength = 0;
    ASSERT_EQ(encoder.encode(requestFor(p, mode, 4, 4), options, uniform), Status::Ok);
    const test::DecodedJpeg a = referenceDecode(adaptive.file), u = referenceDecode(uniform.file);
    EXPECT_LT(adaptive.file.size(), uniform.file.size()) << mode.name;
    EXPECT_GT(meanAbsError(p, a, 64, 128), meanAbsError(p, u, 64, 128)) << mode.name;
    EXPECT_NEAR(meanAbsError(p, a, 0, 56), meanAbsError(p, u, 0, 56), 0.02) << mode.name;
  }
}

TEST(OptimisingEncoder, AStopEndsTheEncodeAsCancelledNotAsOutOfMemory) {
  const TestPicture p = makePicture(Content::Photo, 64, 64);
  OptimisingEncoder encoder;
  EncodedJpeg out;
  std::stop_source stop;
  stop.request_stop();
  EncoderOptions options;
  options.stop = stop.get_token();
  EXPECT_EQ(encoder.encode(requestFor(p, kModes[2], 25, 25), options, out), Status::Cancelled);
}

TEST(OptimisingEncoder, RefusesWhatItCannotEncode) {
  const TestPicture p = makePicture(Content::Gradient, 8, 8);
  OptimisingEncoder encoder;
  EncodedJpeg out;
  EncodeRequest r = requestFor(p, kModes[0], 25, 25);
  r.lumaSteps[5] = 0;
  EXPECT_EQ(encoder.encode(r, EncoderOptions{}, out), Status::BadArgument);
  r = requestFor(p, kModes[0], 25, 25);
  r.lumaHSamp = 3;
  EXPECT_EQ(encoder.encode(r, EncoderOptions{}, out), Status::BadArgument);
  r = requestFor(p, kModes[0], 25, 25);
  r.pixels.stride = 5;
  EXPECT_EQ(encoder.encode(r, EncoderOptions{}, out), Status::BadArgument);
}

}  // namespace
}  // namespace vorlux::jpeg
