// The recompress step behind the preview and the command line's --metrics:
// encode, decode the new file (the encoder's own pixels or the file itself),
// measure.
#include "imaging/recompression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stop_token>
#include <vector>

#include "jpeg_fixtures.h"

using namespace vorlux;

namespace {

bool samePixels(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * 3) != 0) return false;
  return true;
}

TEST(Recompression, TheEncodersPixelsAndTheFileDecodeAndMeasureAlike) {
  const Bitmap picture = jpeg_fixtures::smoothBitmap(240, 160);
  ImagingContext context;
  const Result<Recompressed> fromEncoder =
      recompress(context, picture, JpegSettings{}, {}, /*measure=*/true);
  ASSERT_EQ(fromEncoder.status, Status::Ok);
  ASSERT_TRUE(fromEncoder.value.quality);

  // An encode that leaves the pixels to it: the file itself is decoded.
  const JpegEncodeStep withoutPixels = [&](std::vector<uint8_t>& out, Bitmap*) {
    return encodeJpeg(picture, JpegSettings{}, out);
  };
  const Result<Recompressed> file = recompress(context, picture, withoutPixels, true);
  ASSERT_EQ(file.status, Status::Ok);
  EXPECT_EQ(file.value.jpeg, fromEncoder.value.jpeg);
  EXPECT_TRUE(samePixels(file.value.decoded, fromEncoder.value.decoded));
  ASSERT_TRUE(file.value.quality);
  EXPECT_EQ(file.value.quality->ssimulacra2, fromEncoder.value.quality->ssimulacra2);
  EXPECT_EQ(file.value.quality->ssim, fromEncoder.value.quality->ssim);

  const Result<Recompressed> unmeasured = recompress(context, picture, withoutPixels, false);
  ASSERT_EQ(unmeasured.status, Status::Ok);
  EXPECT_FALSE(unmeasured.value.quality);
}

// A failed step ends the recompression with its status; what the steps
// before it made stays, so a caller can tell which one failed.
TEST(Recompression, AFailedStepEndsItAndKeepsWhatCameBefore) {
  const Bitmap picture = jpeg_fixtures::smoothBitmap(64, 48);
  const struct {
    const char* name;
    JpegEncodeStep encode;
    bool stopped;
    Status expected;
    bool keepsFile;
  } cases[] = {
      {"refused encode", [](std::vector<uint8_t>&, Bitmap*) { return Status::TooLarge; }, false,
       Status::TooLarge, false},
      {"undecodable file",
       [](std::vector<uint8_t>& out, Bitmap*) {
         out = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
         return Status::Ok;
       },
       false, Status::Damaged, true},
      {"stop",
       [&](std::vector<uint8_t>& out, Bitmap*) { return encodeJpeg(picture, JpegSettings{}, out); },
       true, Status::Cancelled, true},
  };
  ImagingContext context;
  for (const auto& c : cases) {
    std::stop_source stop;
    if (c.stopped) stop.request_stop();
    const Result<Recompressed> made =
        recompress(context, picture, c.encode, true, stop.get_token());
    EXPECT_EQ(made.status, c.expected) << c.name;
    EXPECT_TRUE(made.value.decoded.isNull()) << c.name;
    EXPECT_EQ(!made.value.jpeg.empty(), c.keepsFile) << c.name;
    EXPECT_FALSE(made.value.quality) << c.name;
  }
}

}  // namespace
