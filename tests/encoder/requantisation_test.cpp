// Encoding a decoded JPEG from the source's own coefficients.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "encoder/test_pictures.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg/jpeg_coefficients.h"
#include "imaging/jpeg/optimising_encoder.h"
#include "imaging/jpeg/quantisation_tables.h"
#include "imaging/metrics/quality_metrics.h"

using namespace vorlux;

namespace {

// Ties a subsampling mode to the luma sampling factors that an EncodeRequest needs for it.
struct Sampling {
  Subsampling mode;
  int h, v;
};
// The order matters: the test of closeness to the source takes entries 0 to 2 as the subsampled
// ones.
constexpr Sampling kSamplings[] = {{Subsampling::Both, 2, 2},
                                   {Subsampling::Horizontal, 2, 1},
                                   {Subsampling::Vertical, 1, 2},
                                   {Subsampling::Full, 1, 1}};

// Copies row by row because the two strides need not agree, and only the width * 3 bytes that hold
// pixels.
Bitmap bitmapOf(const test::TestPicture& p) {
  Bitmap b;
  // EXPECT rather than ASSERT, as in the other helpers here: gtest's ASSERT macros work only in
  // functions that return void.
  EXPECT_EQ(Bitmap::create(p.width, p.height, b), Status::Ok);
  for (int y = 0; y < p.height; ++y)
    std::memcpy(b.row(y), p.pixels.data() + size_t(y) * size_t(p.stride), size_t(p.width) * 3);
  return b;
}

// The default 99x67 is no multiple of 8 or 16, so blocks at the right and bottom edges are only
// partly covered by the picture: 99 = 6 * 16 + 3 and 67 = 4 * 16 + 3.
std::vector<uint8_t> sourceJpeg(Subsampling mode, int width = 99, int height = 67) {
  const Bitmap picture = bitmapOf(test::makePicture(test::Content::Photo, width, height, 3));
  std::vector<uint8_t> jpeg;
  EXPECT_EQ(encodeJpeg(picture,
                       {.luminanceFactor = 12, .chrominanceFactor = 16, .subsampling = mode}, jpeg),
            Status::Ok);
  return jpeg;
}

Bitmap decoded(const std::vector<uint8_t>& jpeg) {
  Bitmap b;
  EXPECT_EQ(decodeJpegInto(jpeg, b), Status::Ok);
  return b;
}

// Compares sizes first, since the loop takes its bounds from a alone, then the pixel bytes without
// the row padding.
bool samePixels(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 3) != 0) return false;
  return true;
}

// Plain rounding to the source's own tables must give back its levels, so
// its pixels: every block's scale and position is carried right.
TEST(Requantisation, TheSourcesTablesGiveItsPixelsBack) {
  for (const Sampling& s : kSamplings) {
    SCOPED_TRACE(int(s.mode));
    const std::vector<uint8_t> source = sourceJpeg(s.mode);
    const Bitmap picture = decoded(source);
    const JpegCoefficients coefficients = readJpegCoefficients(source);
    ASSERT_TRUE(coefficients);

    jpeg::EncodeRequest request;
    request.pixels = {picture.pixels(), picture.stride(), picture.width(), picture.height()};
    // Reusing the source's steps makes requantising an identity: a level of 3 at step 12 stands
    // for 36, and 36 / 12 rounds back to 3.
    request.lumaSteps = coefficients->lumaSteps;
    request.chromaSteps = coefficients->chromaSteps;
    request.lumaHSamp = s.h;
    request.lumaVSamp = s.v;
    // A raw pointer into coefficients, which therefore has to stay alive until encode returns.
    request.source = coefficients.get();
    jpeg::EncoderOptions options;
    // The identity holds only for plain rounding; an optimiser free to choose other levels would
    // change the pixels.
    options.optimiseQuantisation = false;
    jpeg::OptimisingEncoder encoder;
    jpeg::EncodedJpeg out;
    ASSERT_EQ(encoder.encode(request, options, out), Status::Ok);
    EXPECT_TRUE(samePixels(decoded(out.file), picture));

    // The control run: only the source is dropped from the request, so the equality above is shown
    // to come from the coefficients.
    request.source = nullptr;  // the pixel path cannot: its round trip loses
    ASSERT_EQ(encoder.encode(request, options, out), Status::Ok);
    EXPECT_FALSE(samePixels(decoded(out.file), picture));
  }
}

// Subsampled chroma gains most: the pixel path samples again what the
// decoder interpolated, the coefficient path keeps the source's own.
TEST(Requantisation, StaysCloserToTheSourceThanThePixelPath) {
  for (const Sampling& s : {kSamplings[0], kSamplings[1], kSamplings[2]}) {
    SCOPED_TRACE(int(s.mode));
    const std::vector<uint8_t> source = sourceJpeg(s.mode, 160, 120);
    const Bitmap picture = decoded(source);
    // Naming the expected sampling must still yield coefficients when it is the file's own; the
    // last test shows a mismatch giving none.
    const JpegCoefficients coefficients = readJpegCoefficients(source, s.mode);
    ASSERT_TRUE(coefficients);
    jpeg::EncodeRequest request;
    request.pixels = {picture.pixels(), picture.stride(), picture.width(), picture.height()};
    // The steps come from the scaled tables here, not from the coefficients as in the test above.
    request.lumaSteps = jpeg::scaledLuminanceTable(4 * 6);
    request.chromaSteps = jpeg::scaledChrominanceTable(4 * 8);
    request.lumaHSamp = s.h;
    request.lumaVSamp = s.v;
    jpeg::OptimisingEncoder encoder;
    jpeg::EncodedJpeg fromPixels, fromCoefficients;
    ASSERT_EQ(encoder.encode(request, {}, fromPixels), Status::Ok);
    // Everything else in the request stays as it was, so the gain measured below is due to the
    // source alone.
    request.source = coefficients.get();
    ASSERT_EQ(encoder.encode(request, {}, fromCoefficients), Status::Ok);
    // Both results are measured against the decoded source, and the coefficient path has to win by
    // more than 1.5 dB, not merely come out ahead.
    EXPECT_GT(measureQuality(picture, decoded(fromCoefficients.file)).value.psnr,
              measureQuality(picture, decoded(fromPixels.file)).value.psnr + 1.5);
  }
}

// Each case encodes the same bitmap with and without the coefficients and demands identical files,
// byte for byte, so taking the coefficient path by mistake shows up even if the pixels look alike.
TEST(Requantisation, OnlyWhereTheFrameIsTheSources) {
  const std::vector<uint8_t> source = sourceJpeg(Subsampling::Both);
  const Bitmap picture = decoded(source);
  const JpegCoefficients coefficients = readJpegCoefficients(source);
  ASSERT_TRUE(coefficients);
  Bitmap smaller;
  ASSERT_EQ(Bitmap::create(98, 67, smaller), Status::Ok);
  // Drops the last of the 99 columns, so the picture content matches the source and only the width
  // is wrong.
  for (int y = 0; y < 67; ++y) std::memcpy(smaller.row(y), picture.row(y), 98 * 3);
  // The measured rule decides where the path is taken; elsewhere the
  // coefficients change nothing.
  const struct {
    const char* name;
    const Bitmap* bitmap;
    JpegSettings settings;
  } cases[] = {
      {"the rule", &picture, {}},
      {"other sampling", &picture, {.subsampling = Subsampling::Full}},
      {"grey", &picture, {.grayscale = true}},
      {"other size", &smaller, {}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> plain, withSource;
    ASSERT_EQ(encodeJpeg(*c.bitmap, c.settings, plain), Status::Ok);
    ASSERT_EQ(encodeJpeg(*c.bitmap, coefficients, c.settings, withSource), Status::Ok);
    EXPECT_EQ(withSource, plain) << c.name;
  }

  // Not read at all where they could not serve.
  EXPECT_FALSE(readJpegCoefficients(source, Subsampling::Horizontal));
  // A grey JPEG gives no coefficients even when no particular sampling is asked for.
  std::vector<uint8_t> grey;
  ASSERT_EQ(encodeJpeg(picture, {.grayscale = true}, grey), Status::Ok);
  EXPECT_FALSE(readJpegCoefficients(grey));
}

}  // namespace
