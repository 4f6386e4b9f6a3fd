// The picture work behind the window's commands, on the real imaging core:
// the preview is exactly what the saved file decodes to, its quality figures
// are that decode's, and the source's colour profile travels into the
// preview's byte count and the saved file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <random>

#include "app/picture_work.h"
#include "imaging/colour_profile_fixtures.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg_fixtures.h"
#include "imaging/metrics/quality_metrics.h"

namespace vorlux {

using vorlux::Bitmap;
using vorlux::JpegSettings;
using vorlux::Status;
using vorlux::Subsampling;

namespace {

// Gradients with grain: busy enough that a progressive scan script pays off
// for some settings, so both ends of the encoder's choice are exercised.
Bitmap grainyPicture(int width, int height) {
  Bitmap bitmap = jpeg_fixtures::smoothBitmap(width, height);
  // The constant seed makes the grain repeatable, so two calls with the same size give the same
  // picture and the figures do not drift between runs.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grain(-24, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.row(y);
    // The loop counts bytes, three to a pixel. The sum is an int and is clamped before the cast:
    // 250 + 24 gives 255, where a bare cast of 274 would wrap to 18.
    for (int x = 0; x < width * 3; ++x)
      row[x] = static_cast<uint8_t>(std::clamp(row[x] + grain(random), 0, 255));
  }
  return bitmap;
}

// The sizes are compared first because memcmp reads a.pixelBytes() bytes from both buffers; with a
// smaller b it would run past the end.
bool samePixels(const Bitmap& a, const Bitmap& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::memcmp(a.pixels(), b.pixels(), a.pixelBytes()) == 0;
}

// The name ends up in the GoogleTest test name, so it has to be unique and made of letters, digits
// and underscores: "420" works, "4:2:0" would not.
struct Setting {
  const char* name;
  JpegSettings settings;
};

// The numbers are the luminance factor, then the chrominance factor. The first five rows keep 25
// and 35 so that only the sampling or the last flag differs; the last two move the factors far
// down and far up.
const Setting kSettings[] = {
    {"444", {25, 35, Subsampling::Full, false}},
    {"422", {25, 35, Subsampling::Horizontal, false}},
    {"420", {25, 35, Subsampling::Both, false}},
    {"440", {25, 35, Subsampling::Vertical, false}},
    {"grey", {25, 35, Subsampling::Both, true}},
    {"fine420", {2, 3, Subsampling::Both, false}},
    {"coarse444", {200, 255, Subsampling::Full, false}},
};

class PreviewExactness : public testing::TestWithParam<Setting> {};

TEST_P(PreviewExactness, PreviewAndItsFiguresAreThoseOfTheSavedFileDecoded) {
  const auto work = makeCorePictureWork();
  // Neither side is a multiple of 16 (328 = 20 x 16 + 8, 200 = 12 x 16 + 8), so wherever chroma is
  // halved the last JPEG unit in that direction is only partly filled.
  const Bitmap source = grainyPicture(328, 200);
  const JpegSettings& settings = GetParam().settings;

  // The two empty arguments are no colour profile and a stop token that can never ask for a stop.
  const Result<CompressedPreview> compressed = work->compress(source, settings, {}, {});
  ASSERT_EQ(compressed.status, Status::Ok);
  const CompressedPreview& preview = compressed.value;
  ASSERT_TRUE(preview.decoded);

  QTemporaryDir dir;
  const QString path = dir.filePath(QString::fromUtf8("náhled s mezerou.jpg"));
  ASSERT_EQ(work->save(source, settings, {}, path).status, Status::Ok);
  const std::vector<uint8_t> saved = jpeg_fixtures::readFile(path);
  ASSERT_TRUE(preview.jpeg);
  // Compressing and saving are separate calls, so equal bytes show that both encode alike from the
  // same source and settings.
  EXPECT_EQ(*preview.jpeg, saved);
  Bitmap decoded;
  ASSERT_EQ(vorlux::decodeJpegInto(saved, decoded).status, Status::Ok);
  EXPECT_TRUE(samePixels(*preview.decoded, decoded))
      << (jpeg_fixtures::readFacts(saved).progressive ? "progressive" : "baseline");

  // One side measures the preview's own decode, the other the decode of the saved file. The pixels
  // are the same, so the figures are compared exactly, without a tolerance.
  const Result<vorlux::QualityMetrics> quality = work->measure(source, *preview.decoded, {});
  ASSERT_TRUE(quality.ok());
  const vorlux::QualityMetrics expected = vorlux::measureQuality(source, decoded).value;
  EXPECT_EQ(quality.value.ssim, expected.ssim);
  EXPECT_EQ(quality.value.psnr, expected.psnr);
  // Equal figures could also be two zeros or two perfect scores; these bounds rule out both.
  EXPECT_GT(expected.ssim, 0.3);
  EXPECT_LT(expected.ssim, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Settings, PreviewExactness, testing::ValuesIn(kSettings),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CorePictureWork, AStopRequestedBeforehandCancelsTheCompression) {
  const auto work = makeCorePictureWork();
  std::stop_source stop;
  // The stop is requested before the work starts, so the result does not depend on timing.
  stop.request_stop();
  const Result<CompressedPreview> preview =
      work->compress(grainyPicture(64, 48), JpegSettings{}, {}, stop.get_token());
  EXPECT_EQ(preview.status, Status::Cancelled);
  EXPECT_FALSE(preview.value.decoded);
  // A picture measured against itself cannot fail for differing sizes, which leaves the stop token
  // as the reason for the status.
  const Bitmap picture = grainyPicture(64, 48);
  EXPECT_EQ(work->measure(picture, picture, stop.get_token()).status, Status::Cancelled);
}

TEST(CorePictureWork, TheSourceProfileReachesThePreviewCountAndTheSavedFile) {
  using namespace colour_profile_fixtures;
  const std::vector<uint8_t> profile = wideGamutProfile();
  QTemporaryDir dir;
  const QString sourcePath = dir.filePath(QString::fromUtf8("široký gamut.jpg"));
  const auto plain = jpeg_fixtures::libjpegEncode(jpeg_fixtures::smoothBitmap(48, 32), {});
  ASSERT_TRUE(jpeg_fixtures::writeFile(sourcePath, withColourProfile(plain, profile)));

  const auto work = makeCorePictureWork();
  const Result<LoadedPicture> loaded = work->load(sourcePath);
  ASSERT_EQ(loaded.status, Status::Ok);
  ASSERT_TRUE(loaded.value.colourProfile);
  EXPECT_EQ(*loaded.value.colourProfile, profile);

  const Bitmap& picture = loaded.value.bitmap;
  const ColourProfile& sourceProfile = loaded.value.colourProfile;
  const Result<CompressedPreview> with = work->compress(picture, {}, sourceProfile, {});
  const Result<CompressedPreview> without = work->compress(picture, {}, {}, {});
  ASSERT_EQ(with.status, Status::Ok);
  ASSERT_EQ(without.status, Status::Ok);
  // The difference must exceed the bare profile, because a JPEG wraps an embedded profile in
  // segment headers that take bytes too.
  EXPECT_GT(with.value.jpeg->size(), without.value.jpeg->size() + profile.size());

  const QString savedPath = dir.filePath(QString::fromUtf8("uložený.jpg"));
  ASSERT_EQ(work->save(picture, {}, sourceProfile, savedPath).status, Status::Ok);
  const std::vector<uint8_t> saved = jpeg_fixtures::readFile(savedPath);
  EXPECT_EQ(saved, *with.value.jpeg);
  EXPECT_EQ(colourProfileOf(saved), profile);
}

TEST(CorePictureWork, RefusalsComeBackAsStatuses) {
  const auto work = makeCorePictureWork();
  QTemporaryDir dir;
  EXPECT_EQ(work->load(dir.filePath("chybí.png")).status, Status::FileNotFound);
  // The folder exists, so this refusal has to differ from that for a missing path.
  EXPECT_EQ(work->load(dir.path()).status, Status::NotAFile);
  const Bitmap source = jpeg_fixtures::smoothBitmap(16, 16);
  EXPECT_EQ(work->resample(source, 0, 10).status, Status::BadArgument);
  EXPECT_EQ(work->save(source, {}, {}, dir.filePath("chybí/x.jpg")).status, Status::FolderNotFound);
}

}  // namespace

}  // namespace vorlux
