// Files from public test suites, decoded as the well-kept readers decode
// them, and the kinds we do not read refused as such, naming the kind.
// fixtures/decoders/README.md names each file's source and reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/decoders/picture_decoder.h"
#include "imaging/imaging_context.h"
#include "imaging/jpeg/jpeg_lossless.h"
#include "jpeg_fixtures.h"

using namespace vorlux;
using namespace jpeg_fixtures;

namespace {

const std::string kFixtures = VORLUX_SOURCE_DIR "/tests/imaging/fixtures/decoders/";

std::vector<uint8_t> fixture(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ReferenceCase {
  const char* file;
  const char* reference;  // under reference/, as ImageMagick or Pillow decode the file
  int tolerance;          // per channel
};

class ReferencePicture : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferencePicture, DecodesAsTheReferenceReaders) {
  const ReferenceCase& c = GetParam();
  const Result<DecodedPicture> decoded = decodePicture(fixture(c.file));
  const Result<DecodedPicture> reference =
      decodePicture(fixture(std::string("reference/") + c.reference));
  ASSERT_EQ(decoded.status, Status::Ok);
  ASSERT_EQ(reference.status, Status::Ok);
  const Bitmap &a = decoded.value.bitmap, &b = reference.value.bitmap;
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < 3 * a.width(); ++x) {
      const int d = std::abs(a.row(y)[x] - b.row(y)[x]);
      if (d > worst) worst = d, worstX = x / 3, worstY = y;
    }
  EXPECT_LE(worst, c.tolerance) << "at " << worstX << "," << worstY;
}

INSTANTIATE_TEST_SUITE_P(
    Suites, ReferencePicture,
    testing::Values(
        // An OS/2 1.x palette of 252 colours: the pixels start where the header says.
        ReferenceCase{"pal8os2sp.bmp", "pal8.png", 0},
        // A short OS/2 2.x header.
        ReferenceCase{"pal8os2v2-16.bmp", "pal8.png", 0},
        // 300 colours, of which 8 bits index 256.
        ReferenceCase{"pal8oversizepal.bmp", "pal8.png", 0},
        ReferenceCase{"pal2.bmp", "pal2.png", 0},
        // JPEG and PNG files in place of the pixels.
        ReferenceCase{"rgb24jpeg.bmp", "rgb24jpeg.png", 0},
        ReferenceCase{"rgb24png.bmp", "rgb24png.png", 0},
        // Runs that carry one pixel past the row's end.
        ReferenceCase{"g04rle.bmp", "g04rle.png", 0},
        ReferenceCase{"hopper_rle8_row_overflow.bmp", "hopper_rle8_row_overflow.png", 0},
        // Bilevel G4 pages turned by their orientation tag, 5..8 swapping the sides.
        ReferenceCase{"g4_orientation_5.tif", "g4_orientation_5.png", 0},
        ReferenceCase{"g4_orientation_6.tif", "g4_orientation_6.png", 0},
        ReferenceCase{"g4_orientation_7.tif", "g4_orientation_7.png", 0},
        ReferenceCase{"g4_orientation_8.tif", "g4_orientation_8.png", 0},
        // Signed samples: the most negative is black. The readers round 0 to 127 or 128.
        ReferenceCase{"16bit.s.tif", "16bit.s.png", 1},
        // CIELab with the default D50 white against LittleCMS (through Pillow); the
        // two round dark saturated colours, where the sRGB curve is steep, apart.
        ReferenceCase{"lab.tif", "lab.png", 1}, ReferenceCase{"lab-red.tif", "lab-red.png", 2},
        ReferenceCase{"lab-green.tif", "lab-green.png", 0},
        ReferenceCase{"hopper.Lab.tif", "hopper.Lab.png", 9},
        // 4-bit RGB samples, which libtiff's RGBA interface has no routine for.
        ReferenceCase{"flower-rgb-contig-04.tif", "flower-rgb-contig-04.png", 0}),
    [](const auto& testInfo) {
      std::string name = testInfo.param.file;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return name;
    });

struct UnsupportedCase {
  const char* file;
  const char* kind;
};

class UnsupportedKind : public testing::TestWithParam<UnsupportedCase> {};

TEST_P(UnsupportedKind, IsRefusedAsNotSupportedNamingTheKind) {
  const UnsupportedCase& c = GetParam();
  const std::vector<uint8_t> file = fixture(c.file);
  const Result<DecodedPicture> decoded = decodePicture(file);
  EXPECT_EQ(decoded.status, Status::Unsupported);
  EXPECT_EQ(decoded.message, c.kind);
  EXPECT_TRUE(decoded.value.bitmap.isNull());
  const Result<PictureInfo> info = readPictureInfo(file);
  EXPECT_EQ(info.status, Status::Unsupported);
  EXPECT_EQ(info.message, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Suites, UnsupportedKind,
                         testing::Values(UnsupportedCase{"pal1huffmsb.bmp", "Huffman-coded BMP"},
                                         UnsupportedCase{"rgba64.bmp", "64-bit BMP"},
                                         UnsupportedCase{"monkey12.jpg", "12-bit JPEG"}),
                         [](const auto& testInfo) {
                           std::string name = testInfo.param.file;
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); },
                               '_');
                           return name;
                         });

// Frames libjpeg-turbo's 8-bit build never reads, made by hand; the same
// file as a baseline frame decodes.
TEST(UnsupportedJpeg, FramesTheLibraryDoesNotReadAreNamed) {
  ASSERT_EQ(decodePicture(handMadeJpeg(16, 16, kBaseline, 1, 16)).status, Status::Ok);
  std::vector<uint8_t> sixteenBit = handMadeJpeg(16, 16, kBaseline, 1, 16);
  const uint8_t marker[] = {0xFF, kBaseline};
  const auto frame =
      std::search(sixteenBit.begin(), sixteenBit.end(), std::begin(marker), std::end(marker));
  ASSERT_NE(frame, sixteenBit.end());
  frame[4] = 16;  // sample precision
  const struct {
    std::vector<uint8_t> file;
    const char* kind;
  } cases[] = {{handMadeJpeg(16, 16, 0xC3, 1, 16), "lossless JPEG"},
               {handMadeJpeg(16, 16, 0xC5, 1, 16), "hierarchical JPEG"},
               {sixteenBit, "16-bit JPEG"}};
  for (const auto& c : cases) {
    const Result<DecodedPicture> decoded = decodePicture(c.file);
    EXPECT_EQ(decoded.status, Status::Unsupported) << c.kind;
    EXPECT_EQ(decoded.message, c.kind);
    EXPECT_EQ(readPictureInfo(c.file).message, c.kind);
    std::vector<uint8_t> rewritten;
    const Result<LosslessRewrite> rewrite =
        optimiseJpegLosslessly(ImagingContext(), c.file, rewritten);
    EXPECT_EQ(rewrite.status, Status::Unsupported) << c.kind;
    EXPECT_EQ(rewrite.message, c.kind);
  }
}

}  // namespace
