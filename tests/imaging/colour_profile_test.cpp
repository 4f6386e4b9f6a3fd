// Embedded colour profiles: read from JPEG, PNG and TIFF sources and written
// byte for byte into the JPEG we save and into the preview's bytes.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QTemporaryDir>
#include <functional>
#include <string>

#include "colour_profile_fixtures.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/imaging_context.h"
#include "imaging/io/picture_file.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/resample/resampler.h"
#include "jpeg_fixtures.h"
#include "library_fixtures.h"

using namespace vorlux;
using namespace colour_profile_fixtures;

namespace {

// A picture file of some format, carrying `profile` when it is not empty.
using SourceMaker = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& profile)>;

// name serves both as the file extension and as the suffix of the test's name.
struct Source {
  const char* name;
  SourceMaker make;
};

// An empty profile returns the plain JPEG, with no marker added.
std::vector<uint8_t> jpegSource(const std::vector<uint8_t>& profile) {
  const auto jpeg = jpeg_fixtures::libjpegEncode(jpeg_fixtures::smoothBitmap(48, 32), {});
  return profile.empty() ? jpeg : withColourProfile(jpeg, profile);
}

std::vector<uint8_t> pngSource(const std::vector<uint8_t>& profile) {
  PngOptions o{2, 8};
  o.colourProfile = profile;
  TestPicture expected;
  return makePng(o, 48, 32, expected);
}

std::vector<uint8_t> tiffSource(const std::vector<uint8_t>& profile) {
  TiffOptions o{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW};
  o.colourProfile = profile;
  TestPicture expected;
  return makeTiff(o, 48, 32, expected);
}

const Source kSources[] = {{"jpeg", jpegSource}, {"png", pngSource}, {"tiff", tiffSource}};

// Runs each test once per entry of kSources, in a temporary directory of its own that
// QTemporaryDir removes afterwards.
class ProfileSource : public testing::TestWithParam<Source> {
 protected:
  ImagingContext context;
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
  // directory.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // Writes the bytes under a name with non-ASCII letters and a space, so loading has to cope with
  // such a path too. The name depends only on the format, so a second call in one test reuses the
  // path. The check is an EXPECT because ASSERT needs a function returning void.
  QString file(const std::vector<uint8_t>& bytes) {
    const QString path = dir.filePath(QString::fromUtf8("široký gamut.") + GetParam().name);
    EXPECT_TRUE(jpeg_fixtures::writeFile(path, bytes));
    return path;
  }
  QTemporaryDir dir;
};

// Decodes from memory, without a file. A picture without a profile leaves colourProfile unset, so
// it is tested before it is dereferenced.
TEST_P(ProfileSource, DecoderKeepsTheProfileAndNoneWithoutOne) {
  const std::vector<uint8_t> profile = wideGamutProfile();
  const Result<DecodedPicture> with = decodePicture(GetParam().make(profile));
  ASSERT_EQ(with.status, Status::Ok);
  ASSERT_TRUE(with.value.colourProfile);
  EXPECT_EQ(*with.value.colourProfile, profile);

  const Result<DecodedPicture> without = decodePicture(GetParam().make({}));
  ASSERT_EQ(without.status, Status::Ok);
  EXPECT_FALSE(without.value.colourProfile);
}

// Saved file, preview bytes and a resampled save all carry the source's
// profile; the preview is byte for byte the file a save writes.
TEST_P(ProfileSource, SavedJpegAndPreviewCarryItByteForByte) {
  const std::vector<uint8_t> profile = wideGamutProfile();
  const Result<LoadedPicture> loaded = loadPictureFile(file(GetParam().make(profile)));
  ASSERT_EQ(loaded.status, Status::Ok);
  const LoadedPicture& source = loaded.value;
  ASSERT_TRUE(source.colourProfile);
  // A view of the profile held by loaded, which must live until the last save below.
  const std::span<const uint8_t> carried(*source.colourProfile);

  const QString saved = dir.filePath(QString::fromUtf8("uložený.jpg"));
  ASSERT_EQ(saveJpegFile(context, source.bitmap, JpegSettings{}, saved, carried).status,
            Status::Ok);
  const std::vector<uint8_t> savedBytes = jpeg_fixtures::readFile(saved);
  EXPECT_EQ(colourProfileOf(savedBytes), profile);

  std::vector<uint8_t> preview;
  // The save above took a context and this call takes none, yet the whole files must agree, not
  // only their profiles.
  ASSERT_EQ(encodeJpeg(source.bitmap, JpegSettings{}, preview, carried).status, Status::Ok);
  EXPECT_EQ(preview, savedBytes);

  Bitmap resampled;
  ASSERT_EQ(resample(source.bitmap, 20, 13, resampled).status, Status::Ok);
  // The profile travels beside the bitmap, not in it, so it is passed again for the resampled one.
  // This save reuses the path of the first; savedBytes was read before that.
  ASSERT_EQ(saveJpegFile(context, resampled, JpegSettings{}, saved, carried).status, Status::Ok);
  EXPECT_EQ(colourProfileOf(jpeg_fixtures::readFile(saved)), profile);
}

TEST_P(ProfileSource, SourceWithoutProfileGivesAJpegWithout) {
  const Result<LoadedPicture> loaded = loadPictureFile(file(GetParam().make({})));
  ASSERT_EQ(loaded.status, Status::Ok);
  const LoadedPicture& source = loaded.value;
  EXPECT_FALSE(source.colourProfile);
  const QString saved = dir.filePath("bez profilu.jpg");
  ASSERT_EQ(saveJpegFile(context, source.bitmap, JpegSettings{}, saved).status, Status::Ok);
  EXPECT_TRUE(colourProfileOf(jpeg_fixtures::readFile(saved)).empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ProfileSource, testing::ValuesIn(kSources),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---- JPEG specifics ----

TEST(JpegColourProfile, ProfileOverSeveralMarkersIsReassembled) {
  // Three chunks of 65519 bytes hold 196557, less than the padding alone; four hold 262076.
  const std::vector<uint8_t> profile = wideGamutProfile(200 * 1000);  // four markers
  const Result<DecodedPicture> decoded = decodePicture(jpegSource(profile));
  ASSERT_EQ(decoded.status, Status::Ok);
  ASSERT_TRUE(decoded.value.colourProfile);
  EXPECT_EQ(*decoded.value.colourProfile, profile);
  std::vector<uint8_t> out;
  ASSERT_EQ(
      encodeJpeg(decoded.value.bitmap, JpegSettings{}, out, *decoded.value.colourProfile).status,
      Status::Ok);
  // The encoder has to split the profile again, so this covers the writing side as well.
  EXPECT_EQ(colourProfileOf(out), profile);
}

// Dropped, never refused: the picture still loads, only without its profile.
TEST(JpegColourProfile, HostileOrBrokenProfilesAreDropped) {
  // The padding alone reaches the limit, so the whole profile exceeds it.
  std::vector<uint8_t> oversized = wideGamutProfile(kMaxColourProfileBytes);
  std::vector<uint8_t> wrongSize = wideGamutProfile();
  // Bytes 0 to 3 hold the profile size, big-endian; flipping this bit puts it off by 4.
  wrongSize[3] ^= 4;  // the header's size no longer matches
  std::vector<uint8_t> noSignature = wideGamutProfile();
  // The ICC signature "acsp" starts at byte 36.
  noSignature[36] = 'x';
  for (const auto* profile : {&oversized, &wrongSize, &noSignature}) {
    const Result<DecodedPicture> decoded = decodePicture(jpegSource(*profile));
    EXPECT_EQ(decoded.status, Status::Ok);
    EXPECT_FALSE(decoded.value.colourProfile);
  }
}

TEST(JpegColourProfile, GreyscaleSaveLeavesAnRgbProfileOut) {
  const std::vector<uint8_t> profile = wideGamutProfile();
  const auto bitmap = jpeg_fixtures::smoothBitmap(16, 16);
  JpegSettings grey;
  grey.grayscale = true;
  std::vector<uint8_t> colourJpeg, greyJpeg;
  // The colour file is the control: bitmap and profile are the same, so an empty result for the
  // grey one comes from the greyscale setting. An RGB profile describes three channels and does
  // not fit a single grey one.
  ASSERT_EQ(encodeJpeg(bitmap, JpegSettings{}, colourJpeg, profile).status, Status::Ok);
  ASSERT_EQ(encodeJpeg(bitmap, grey, greyJpeg, profile).status, Status::Ok);
  EXPECT_EQ(colourProfileOf(colourJpeg), profile);
  EXPECT_TRUE(colourProfileOf(greyJpeg).empty());
}

}  // namespace
