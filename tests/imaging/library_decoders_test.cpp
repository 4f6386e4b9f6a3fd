// BMP and PNG through Qt's readers, TIFF through libtiff: the variants each
// format allows, checked pixel by pixel.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "data_limit.h"
#include "format_fixtures.h"
#include "imaging/decoders/exif_orientation.h"
#include "imaging/decoders/format_decoders.h"
#include "library_fixtures.h"

using namespace vorlux;

namespace {

// Fills the picture row by row, each pixel being the palette colour that indexAt picks for its
// position.
TestPicture pictureOf(const Palette& palette, int width, int height) {
  TestPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels.push_back(palette[indexAt(x, y, int(palette.size()))]);
  return p;
}

// ---- BMP ----

struct BmpCase {
  // Becomes the end of the test's name, so it must be unique in its list and hold only letters,
  // digits and underscores.
  const char* name;
  BmpOptions options;
  int colours;    // palette entries used; 0 for true colour
  bool alpha;     // the picture's alpha is kept by the file
  int tolerance;  // 16-bit channels lose precision
};

class BmpVariant : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpVariant, DecodesPixelsAndDepth) {
  const BmpCase& c = GetParam();
  Palette palette = testPalette(c.colours ? c.colours : 16);
  if (c.alpha)
    for (size_t i = 0; i < palette.size(); ++i) palette[i].a = uint8_t(i % 2 ? 128 : 255);
  const TestPicture picture = pictureOf(palette, 7, 5);
  const auto file = makeBmp(picture, c.options, c.colours ? palette : Palette{});
  const Result<DecodedPicture> decoded = decodeBmp(file);
  EXPECT_TRUE(showsPicture(decoded, picture, c.tolerance));
  EXPECT_EQ(decoded.value.sourceBitsPerPixel, c.options.bits);
  EXPECT_EQ(detectFormat(file), PictureFormat::Bmp);
}

// Compression 0 is plain, 1 is RLE8, 2 is RLE4 and 3 is bit fields. The header size tells the
// variants apart: 12 for OS/2, 40 for the common one, 108 for V4 and 124 for V5.
BmpOptions bmp(int bits, int compression = 0, int infoSize = 40) {
  BmpOptions o;
  o.bits = bits;
  o.compression = compression;
  o.infoSize = infoSize;
  return o;
}
BmpOptions topDown(BmpOptions o) {
  o.topDown = true;
  return o;
}
// Replaces whatever compression the options had, since masks count only with bit fields. An alpha
// mask of 0 means that the file has no alpha.
BmpOptions masked(BmpOptions o, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0) {
  o.compression = 3;
  o.masks[0] = r;
  o.masks[1] = g;
  o.masks[2] = b;
  o.masks[3] = a;
  return o;
}

// The V4 case puts red in the second byte, green in the third and blue in the top one, so a
// decoder that assumes the usual channel order instead of reading the masks fails it.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpVariant,
    testing::Values(
        BmpCase{"palette_1bit", bmp(1), 2, false, 0}, BmpCase{"palette_4bit", bmp(4), 16, false, 0},
        BmpCase{"palette_8bit", bmp(8), 16, false, 0}, BmpCase{"rle4", bmp(4, 2), 16, false, 0},
        BmpCase{"rle8", bmp(8, 1), 16, false, 0}, BmpCase{"rgb555", bmp(16), 0, false, 1},
        BmpCase{"rgb565_bit_fields", masked(bmp(16), 0xF800, 0x07E0, 0x001F), 0, false, 2},
        BmpCase{"rgb24", bmp(24), 0, false, 0}, BmpCase{"rgb32", bmp(32), 0, false, 0},
        BmpCase{"bgra32_v5_header", masked(bmp(32, 0, 124), 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 0,
                true, 0},
        BmpCase{"bit_fields_v4_header", masked(bmp(32, 0, 108), 0xFF00, 0xFF0000, 0xFF000000), 0,
                false, 0},
        BmpCase{"top_down_24", topDown(bmp(24)), 0, false, 0},
        BmpCase{"top_down_8", topDown(bmp(8)), 16, false, 0},
        BmpCase{"os2_palette_8bit", bmp(8, 0, 12), 16, false, 0},
        BmpCase{"os2_rgb24", bmp(24, 0, 12), 0, false, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Qt keeps one allocation limit for the whole process. A small picture must
// not leave it too low for a larger one: on another thread (a batch decodes
// side by side), or for Qt reading the program's own pictures afterwards.
TEST(BmpThroughQt, ASmallPictureLeavesRoomForLargerOnes) {
  const Palette palette = testPalette(16);
  const auto smallFile = makeBmp(pictureOf(palette, 7, 5), bmp(24));
  const auto largeFile = makeBmp(pictureOf(palette, 1500, 1000), bmp(24));

  std::atomic<bool> largeDone{false};
  std::atomic<int> smallFailures{0};
  // Decodes the small file without pause until the flag is set, so its calls overlap the large
  // ones. It works on the test's locals by reference and must end before they go.
  std::jthread smallOnes([&] {
    while (!largeDone)
      if (decodeBmp(smallFile).status != Status::Ok) ++smallFailures;
  });
  int largeFailures = 0;
  // Failures are counted rather than asserted. An ASSERT here would leave the test with largeDone
  // still false, and the thread's destructor would wait forever for a loop that never ends.
  for (int i = 0; i < 20; ++i)
    if (decodeBmp(largeFile).status != Status::Ok) ++largeFailures;
  largeDone = true;
  smallOnes.join();
  EXPECT_EQ(largeFailures, 0);
  EXPECT_EQ(smallFailures, 0);

  // With the other thread joined, this small decode is the last to touch Qt's limit before Qt
  // itself reads the PNG below.
  ASSERT_EQ(decodeBmp(smallFile).status, Status::Ok);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  QImage picture(1500, 1000, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  // An image that Qt refuses comes back null with size 0 x 0, so the size check also catches a
  // refusal. At 32 bits the picture needs 6,000,000 bytes.
  EXPECT_EQ(QImage::fromData(png).size(), QSize(1500, 1000));
}

// Hand-written run-length streams for a 4 x 2 picture of four palette colours;
// rows are stored bottom-up, `expected` lists indices top row first.
struct BmpRunCase {
  const char* name;
  int compression;
  // Pairs of count and value. A count of 0 starts an escape: 0 ends the row, 1 ends the bitmap, 2
  // moves right and up by the next two bytes, and 3 or more copies that many literal pixels,
  // padded to an even number of bytes.
  std::vector<uint8_t> runs;
  std::vector<int> expected;  // empty: refused as damaged
};

class BmpRunLength : public testing::TestWithParam<BmpRunCase> {};

TEST_P(BmpRunLength, DecodesEscapesDropsRowOverflowAndRefusesTheRest) {
  const BmpRunCase& c = GetParam();
  const Palette palette = testPalette(4);
  BmpOptions o = bmp(c.compression == 1 ? 8 : 4, c.compression);
  auto file = makeBmp(pictureOf(palette, 4, 2), o, palette);
  const size_t offset = file[10] | file[11] << 8;
  file.resize(offset);
  file.insert(file.end(), c.runs.begin(), c.runs.end());
  const Result<DecodedPicture> decoded = decodeBmp(file);
  if (c.expected.empty()) {
    EXPECT_EQ(decoded.status, Status::Damaged);
    return;
  }
  TestPicture expected{4, 2, {}};
  for (int index : c.expected) expected.pixels.push_back(palette[index]);
  EXPECT_TRUE(showsPicture(decoded, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpRunLength,
    testing::Values(
        BmpRunCase{
            "rle8_absolute", 1, {0, 4, 1, 2, 3, 1, 0, 0, 4, 2, 0, 1}, {2, 2, 2, 2, 1, 2, 3, 1}},
        BmpRunCase{"rle8_odd_absolute_padded",
                   1,
                   {0, 3, 3, 2, 1, 0, 1, 1, 0, 0, 4, 3, 0, 1},
                   {3, 3, 3, 3, 3, 2, 1, 1}},
        BmpRunCase{"rle8_delta_skips_to_first_colour",
                   1,
                   {0, 2, 2, 1, 2, 3, 0, 1},
                   {0, 0, 3, 3, 0, 0, 0, 0}},
        BmpRunCase{
            "rle4_alternating_run", 2, {4, 0x12, 0, 0, 4, 0x33, 0, 1}, {3, 3, 3, 3, 1, 2, 1, 2}},
        BmpRunCase{"rle4_absolute",
                   2,
                   {0, 3, 0x12, 0x30, 1, 0x00, 0, 0, 4, 0x11, 0, 1},
                   {1, 1, 1, 1, 1, 2, 3, 0}},
        // Pixels past a row's end are dropped, not carried into the next row.
        BmpRunCase{"run_past_row_end", 1, {5, 1, 3, 2, 0, 0, 4, 3, 0, 1}, {3, 3, 3, 3, 1, 1, 1, 1}},
        BmpRunCase{
            "absolute_past_row_end", 1, {0, 5, 1, 2, 1, 2, 3, 0, 0, 1}, {0, 0, 0, 0, 1, 2, 1, 2}},
        BmpRunCase{"rle4_run_past_row_end", 2, {5, 0x12, 0, 1}, {0, 0, 0, 0, 1, 2, 1, 2}},
        BmpRunCase{"rows_past_the_top", 1, {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1}, {}},
        BmpRunCase{"delta_out_of_picture", 1, {0, 2, 9, 0, 0, 1}, {}},
        BmpRunCase{"no_end_of_bitmap", 1, {4, 1, 0, 0, 4, 1, 0, 0}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- PNG ----

struct PngCase {
  const char* name;
  PngOptions options;
};

class PngVariant : public testing::TestWithParam<PngCase> {};

TEST_P(PngVariant, DecodesPixelsAndDepth) {
  const PngCase& c = GetParam();
  TestPicture expected;
  const auto file = makePng(c.options, 9, 6, expected);
  const Result<DecodedPicture> decoded = decodePng(file);
  EXPECT_TRUE(showsPicture(decoded, expected));
  const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
  EXPECT_EQ(decoded.value.sourceBitsPerPixel, c.options.depth * channels[c.options.colourType]);
  EXPECT_EQ(detectFormat(file), PictureFormat::Png);
}

PngOptions png(int type, int depth) { return {type, depth}; }
PngOptions interlaced(PngOptions o) {
  o.interlaced = true;
  return o;
}
// Meant for types 0, 2 and 3: PNG forbids a tRNS chunk in types 4 and 6, which carry a full alpha
// channel.
PngOptions keyed(PngOptions o) {
  o.transparency = true;
  return o;
}

// Covers every pairing of colour type and depth that PNG allows, then repeats some of them
// interlaced or with transparency.
INSTANTIATE_TEST_SUITE_P(
    Png, PngVariant,
    testing::Values(
        PngCase{"grey1", png(0, 1)}, PngCase{"grey2", png(0, 2)}, PngCase{"grey4", png(0, 4)},
        PngCase{"grey8", png(0, 8)}, PngCase{"grey16", png(0, 16)}, PngCase{"rgb8", png(2, 8)},
        PngCase{"rgb16", png(2, 16)}, PngCase{"palette1", png(3, 1)},
        PngCase{"palette2", png(3, 2)}, PngCase{"palette4", png(3, 4)},
        PngCase{"palette8", png(3, 8)}, PngCase{"grey_alpha8", png(4, 8)},
        PngCase{"grey_alpha16", png(4, 16)}, PngCase{"rgba8", png(6, 8)},
        PngCase{"rgba16", png(6, 16)}, PngCase{"interlaced_rgb8", interlaced(png(2, 8))},
        PngCase{"interlaced_palette4", interlaced(png(3, 4))},
        PngCase{"interlaced_rgba16", interlaced(png(6, 16))},
        PngCase{"palette_trns", keyed(png(3, 8))}, PngCase{"grey2_trns", keyed(png(0, 2))},
        PngCase{"grey8_trns", keyed(png(0, 8))}, PngCase{"rgb8_trns", keyed(png(2, 8))},
        PngCase{"rgb16_trns", keyed(png(2, 16))}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- TIFF ----

struct TiffCase {
  const char* name;
  TiffOptions options;
  int tolerance;
};

class TiffVariant : public testing::TestWithParam<TiffCase> {};

TEST_P(TiffVariant, DecodesPixelsAndDepth) {
  const TiffCase& c = GetParam();
  TestPicture expected;
  const auto file = makeTiff(c.options, 37, 21, expected);
  const Result<DecodedPicture> decoded = decodeTiff(file);
  EXPECT_TRUE(showsPicture(decoded, expected, c.tolerance));
  EXPECT_EQ(decoded.value.sourceBitsPerPixel, c.options.bits * c.options.samples);
  EXPECT_EQ(detectFormat(file), PictureFormat::Tiff);
}

// The same inks at 8 and at 16 bits (each 16-bit sample 257 times the 8-bit
// one) give the same pixels, striped or tiled.
TEST(TiffDecoder, SixteenBitCmykDecodesAsItsEightBitVersion) {
  for (bool tiles : {false, true}) {
    TestPicture expected;
    const Result<DecodedPicture> eight = decodeTiff(
        makeTiff({PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE, tiles}, 37, 21, expected));
    const Result<DecodedPicture> sixteen = decodeTiff(
        makeTiff({PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_LZW, tiles}, 37, 21, expected));
    ASSERT_EQ(eight.status, Status::Ok) << tiles;
    ASSERT_EQ(sixteen.status, Status::Ok) << tiles;
    ASSERT_EQ(sixteen.value.bitmap.width(), 37);
    ASSERT_EQ(sixteen.value.bitmap.height(), 21);
    for (int y = 0; y < 21; ++y)
      EXPECT_EQ(std::memcmp(eight.value.bitmap.row(y), sixteen.value.bitmap.row(y), 3 * 37), 0)
          << "row " << y << (tiles ? ", tiled" : ", striped");
  }
}

// Every orientation turns the picture as a JPEG's Exif orientation does, on
// libtiff's RGBA path (striped, tiled, subsampled JPEG) as on our own sample
// path (tiled, or in planes); 150 rows take several reads of strips or rows
// of tiles.
TEST(TiffDecoder, EveryOrientationTurnsThePictureOnEveryPath) {
  const TiffOptions layouts[] = {{PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW},
                                 {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, true},
                                 {PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, true, false, true},
                                 {PHOTOMETRIC_MINISBLACK, 16, 2, COMPRESSION_NONE, true, true},
                                 [] {  // in planes of 4-row strips
                                   TiffOptions o{PHOTOMETRIC_MINISBLACK, 16,    2,
                                                 COMPRESSION_LZW,        false, true};
                                   o.separatePlanes = true;
                                   return o;
                                 }()};
  constexpr int kWidth = 37, kHeight = 150;
  for (TiffOptions o : layouts) {
    TestPicture expected;
    const Result<DecodedPicture> stored = decodeTiff(makeTiff(o, kWidth, kHeight, expected));
    ASSERT_EQ(stored.status, Status::Ok);
    EXPECT_TRUE(showsPicture(stored, expected, o.compression == COMPRESSION_JPEG ? 12 : 1))
        << o.compression;
    for (uint16_t orientation = 2; orientation <= 8; ++orientation) {
      o.orientation = orientation;
      const Result<DecodedPicture> turned = decodeTiff(makeTiff(o, kWidth, kHeight, expected));
      const bool swap = swapsSides(orientation);
      Bitmap upright;
      ASSERT_EQ(upright.reshape(swap ? kHeight : kWidth, swap ? kWidth : kHeight), Status::Ok);
      placeOrientedRows(stored.value.bitmap.pixels(), stored.value.bitmap.stride(), 0, kHeight,
                        kWidth, kHeight, orientation, upright);
      ASSERT_EQ(turned.status, Status::Ok) << orientation;
      ASSERT_EQ(turned.value.bitmap.width(), upright.width()) << orientation;
      ASSERT_EQ(turned.value.bitmap.height(), upright.height()) << orientation;
      for (int y = 0; y < upright.height(); ++y)
        ASSERT_EQ(
            std::memcmp(turned.value.bitmap.row(y), upright.row(y), 3 * size_t(upright.width())), 0)
            << "orientation " << orientation << ", compression " << o.compression << ", row " << y;
    }
  }
}

// A picture of one level (index) in one strip: what each compression packs best.
std::vector<uint8_t> solidTiff(uint32_t width, uint32_t height, uint16_t compression,
                               uint16_t photometric = PHOTOMETRIC_MINISBLACK, uint16_t bits = 8) {
  QTemporaryDir dir;
  const QByteArray path = (dir.path() + "/solid.tif").toLocal8Bit();
  TIFF* tif = TIFFOpen(path.constData(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  const bool palette = photometric == PHOTOMETRIC_PALETTE;
  std::vector<uint16_t> map(palette ? size_t(3) << bits : 0, 0);
  if (palette)
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + (1 << bits),
                 map.data() + (2 << bits));
  const std::vector<uint8_t> row(size_t(width) * bits / 8, 0);
  for (uint32_t y = 0; y < height; ++y)
    TIFFWriteScanline(tif, const_cast<uint8_t*>(row.data()), y, 0);
  TIFFClose(tif);
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return {bytes.begin(), bytes.end()};
}

// A header promising more than its compressed strips can hold is refused
// before the raster is allocated; pictures packed as tightly as each
// compression packs still open.
TEST(TiffDecoder, CompressedStripsMustBeAbleToHoldThePicture) {
  for (int compression : {COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW, COMPRESSION_PACKBITS,
                          COMPRESSION_ZSTD, COMPRESSION_LZMA, COMPRESSION_PIXARLOG}) {
    const Result<DecodedPicture> solid = decodeTiff(solidTiff(3000, 2000, uint16_t(compression)));
    EXPECT_EQ(solid.status, Status::Ok) << compression;
    EXPECT_EQ(solid.value.bitmap.width(), 3000) << compression;
  }
  // One JPEG strip of 96 bytes for 32767 x 7800 pixels.
  QFile file(QStringLiteral(VORLUX_SOURCE_DIR
                            "/tests/imaging/fixtures/decoders/tiff-jpeg-strip-218-bytes.tif"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(decodeTiff(std::vector<uint8_t>(bytes.begin(), bytes.end())).status, Status::Damaged);
}

// Layouts neither libtiff's RGBA interface nor our own sample path reads are
// named, not called damaged.
TEST(TiffDecoder, LayoutsNotReadAreNamed) {
  const Result<DecodedPicture> palette =
      decodeTiff(solidTiff(30, 20, COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 16));
  EXPECT_EQ(palette.status, Status::Unsupported);
  EXPECT_EQ(palette.message, "16-bit palette TIFF");
  const Result<DecodedPicture> grey32 =
      decodeTiff(solidTiff(30, 20, COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 32));
  EXPECT_EQ(grey32.status, Status::Unsupported);
  EXPECT_EQ(grey32.message, "32-bit grey TIFF");
}

TiffOptions rgb(uint16_t compression) { return {PHOTOMETRIC_RGB, 8, 3, compression}; }
TiffOptions tiled(TiffOptions o) {
  o.tiled = true;
  return o;
}
TiffOptions inPlanes(TiffOptions o) {
  o.separatePlanes = true;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Tiff, TiffVariant,
    testing::Values(
        TiffCase{"uncompressed", rgb(COMPRESSION_NONE), 0},
        TiffCase{"lzw", rgb(COMPRESSION_LZW), 0},
        TiffCase{"deflate", rgb(COMPRESSION_ADOBE_DEFLATE), 0},
        TiffCase{"packbits", rgb(COMPRESSION_PACKBITS), 0},
        TiffCase{"zstd", rgb(COMPRESSION_ZSTD), 0}, TiffCase{"lzma", rgb(COMPRESSION_LZMA), 0},
        TiffCase{"webp", rgb(COMPRESSION_WEBP), 0}, TiffCase{"lerc", rgb(COMPRESSION_LERC), 0},
        TiffCase{"jpeg_ycbcr", {PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, true, false, true}, 12},
        TiffCase{"ccitt_g3", {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3}, 0},
        TiffCase{"ccitt_g4", {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4}, 0},
        TiffCase{"palette", {PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_LZW}, 0},
        TiffCase{"grey8", {PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE}, 0},
        TiffCase{"grey16", {PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_NONE}, 0},
        TiffCase{"rgb16", {PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW}, 0},
        TiffCase{"tiled", tiled(rgb(COMPRESSION_ADOBE_DEFLATE)), 0},
        TiffCase{"cmyk", {PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE}, 1},
        TiffCase{"rgba_unassociated", {PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW, false, true}, 1},
        TiffCase{"grey_alpha", {PHOTOMETRIC_MINISBLACK, 8, 2, COMPRESSION_NONE, false, true}, 1},
        // libtiff's RGBA interface drops the alpha of 16-bit grey and refuses
        // 16-bit CMYK; both are read sample by sample.
        TiffCase{"grey_alpha16", {PHOTOMETRIC_MINISBLACK, 16, 2, COMPRESSION_LZW, false, true}, 1},
        TiffCase{"grey_alpha16_tiled",
                 {PHOTOMETRIC_MINISBLACK, 16, 2, COMPRESSION_ADOBE_DEFLATE, true, true},
                 1},
        TiffCase{"rgba16_unassociated", {PHOTOMETRIC_RGB, 16, 4, COMPRESSION_LZW, false, true}, 1},
        TiffCase{"cmyk16", {PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_LZW}, 1},
        TiffCase{"cmyk16_tiled", {PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_NONE, true}, 1},
        // Each sample in a plane of its own, on both paths.
        TiffCase{"rgb_planes", inPlanes(rgb(COMPRESSION_LZW)), 0},
        TiffCase{"rgb_planes_tiled", inPlanes(tiled(rgb(COMPRESSION_ADOBE_DEFLATE))), 0},
        TiffCase{"rgba16_planes", inPlanes({PHOTOMETRIC_RGB, 16, 4, COMPRESSION_LZW, false, true}),
                 1},
        TiffCase{"cmyk16_planes_tiled",
                 inPlanes({PHOTOMETRIC_SEPARATED, 16, 4, COMPRESSION_NONE, true}), 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A little-endian TIFF of one directory of SHORT and LONG tags, each a single
// value, followed by `dataBytes` bytes of `fill`, the first of them `start`,
// that every strip or tile offset points at.
struct Tag {
  uint16_t id;
  uint32_t value;
};

std::vector<uint8_t> handMadeTiff(std::vector<Tag> tags, uint32_t dataBytes, uint8_t fill,
                                  const std::vector<uint8_t>& start = {}) {
  const uint32_t dataAt = uint32_t(8 + 2 + 12 * (tags.size() + 2) + 4);
  tags.push_back({TIFFTAG_STRIPOFFSETS, dataAt});
  tags.push_back({TIFFTAG_STRIPBYTECOUNTS, dataBytes});
  for (Tag& t : tags) {
    if (t.id == TIFFTAG_TILEWIDTH) {  // a tiled picture names its tiles instead
      for (Tag& u : tags) {
        if (u.id == TIFFTAG_STRIPOFFSETS) u.id = TIFFTAG_TILEOFFSETS;
        if (u.id == TIFFTAG_STRIPBYTECOUNTS) u.id = TIFFTAG_TILEBYTECOUNTS;
      }
      break;
    }
  }
  std::sort(tags.begin(), tags.end(), [](Tag a, Tag b) { return a.id < b.id; });
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  put(tags.size(), 2);
  for (const Tag& t : tags) {
    const bool isShort = t.value <= 0xFFFF && t.id != TIFFTAG_STRIPOFFSETS &&
                         t.id != TIFFTAG_TILEOFFSETS && t.id != TIFFTAG_TILEWIDTH &&
                         t.id != TIFFTAG_TILELENGTH;
    put(t.id, 2);
    put(isShort ? 3 : 4, 2);
    put(1, 4);
    put(t.value, 4);
  }
  put(0, 4);
  f.resize(f.size() + dataBytes, fill);
  std::copy(start.begin(), start.end(), f.end() - dataBytes);
  return f;
}

struct HandMadeTiffCase {
  const char* name;
  std::vector<Tag> tags;
  uint32_t dataBytes;
  Status status;
  uint8_t fill = 0;
  std::vector<uint8_t> start = {};
  const char* kind = "";  // what is not supported
};

class HandMadeTiff : public testing::TestWithParam<HandMadeTiffCase> {};

// Headers whose samples, tiles or strips do not add up are refused before
// any picture-sized buffer, without reading past one.
TEST_P(HandMadeTiff, IsRefusedAsItDeserves) {
  const HandMadeTiffCase& c = GetParam();
  const Result<DecodedPicture> decoded =
      decodeTiff(handMadeTiff(c.tags, c.dataBytes, c.fill, c.start));
  EXPECT_EQ(decoded.status, c.status);
  if (*c.kind) {
    EXPECT_EQ(decoded.message, c.kind);
  }
  EXPECT_TRUE(decoded.value.bitmap.isNull());
}

constexpr uint16_t kG4 = COMPRESSION_CCITTFAX4, kRgb = PHOTOMETRIC_RGB;

// The tags of an 8000 x 8000 8-bit RGB page of `compression`.
std::vector<Tag> rgbPage(uint16_t compression) {
  return {{256, 8000}, {257, 8000}, {258, 8}, {259, compression}, {262, kRgb}, {277, 3}};
}

INSTANTIATE_TEST_SUITE_P(
    Tiff, HandMadeTiff,
    testing::Values(
        // Signed samples take our own path, which reads three where one is stored.
        HandMadeTiffCase{"signed_rgb_of_one_sample",
                         {{256, 9}, {257, 1}, {258, 8}, {262, kRgb}, {277, 1}, {339, 2}},
                         9,
                         Status::Damaged},
        HandMadeTiffCase{"cmyk16_of_three_samples",
                         {{256, 9}, {257, 1}, {258, 16}, {262, PHOTOMETRIC_SEPARATED}, {277, 3}},
                         54,
                         Status::Damaged},
        HandMadeTiffCase{"bits_times_samples_past_int",
                         {{256, 1}, {257, 4}, {258, 65281}, {262, PHOTOMETRIC_MASK}, {277, 65281}},
                         64,
                         Status::Unsupported},
        // Fax-coded: four bytes for 246 x 303 pixels of 65533 samples each.
        HandMadeTiffCase{"fax_rgb_of_65533_samples",
                         {{256, 246}, {257, 303}, {259, kG4}, {262, kRgb}, {277, 65533}},
                         4,
                         Status::Unsupported},
        HandMadeTiffCase{"fax_rgb_of_nine_samples",
                         {{256, 246}, {257, 303}, {259, kG4}, {262, kRgb}, {277, 9}},
                         64,
                         Status::Unsupported},
        // A fax code takes a bit a row: 8 bytes cannot hold a tile of 18720 rows.
        HandMadeTiffCase{
            "fax_tile_taller_than_its_bytes",
            {{256, 1}, {257, 148}, {259, kG4}, {262, kRgb}, {277, 3}, {322, 65520}, {323, 18720}},
            8,
            Status::Damaged},
        // All ones: a white row a bit, 800 rows where 30000 are named.
        HandMadeTiffCase{
            "fax_strip_taller_than_its_bytes",
            {{256, 640}, {257, 30000}, {259, kG4}, {262, PHOTOMETRIC_MINISWHITE}, {278, 30000}},
            100,
            Status::Damaged,
            0xFF},
        // 64 bytes cannot inflate to an 8000 x 8000 RGB picture, whatever
        // the compression.
        HandMadeTiffCase{"zstd_strip_of_64_bytes", rgbPage(COMPRESSION_ZSTD), 64, Status::Damaged},
        HandMadeTiffCase{"lzma_strip_of_64_bytes", rgbPage(COMPRESSION_LZMA), 64, Status::Damaged},
        HandMadeTiffCase{"pixarlog_strip_of_64_bytes", rgbPage(COMPRESSION_PIXARLOG), 64,
                         Status::Damaged},
        // Nothing bounds what these give, so their data decides: damaged.
        HandMadeTiffCase{"webp_page", rgbPage(COMPRESSION_WEBP), 64, Status::Damaged},
        HandMadeTiffCase{"lerc_page", rgbPage(COMPRESSION_LERC), 64, Status::Damaged},
        HandMadeTiffCase{"jbig_page",
                         {{256, 2000}, {257, 2000}, {259, COMPRESSION_JBIG}, {262, 0}},
                         64,
                         Status::Damaged},
        // JPEG 2000, which libtiff does not read, named as a compression, not as its colours.
        HandMadeTiffCase{"jpeg2000_page",
                         rgbPage(34712),
                         64,
                         Status::Unsupported,
                         0,
                         {},
                         "TIFF of compression 34712"},
        // A JPEG strip whose frame is arithmetic-coded (SOF9).
        HandMadeTiffCase{"arithmetic_jpeg_strip",
                         {{256, 16},
                          {257, 16},
                          {258, 8},
                          {259, COMPRESSION_JPEG},
                          {262, PHOTOMETRIC_YCBCR},
                          {277, 3}},
                         64,
                         Status::Damaged,
                         0,
                         {0xFF, 0xD8, 0xFF, 0xC9, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10,
                          0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01}}),
    [](const testing::TestParamInfo<HandMadeTiffCase>& param) { return param.param.name; });

// A few hundred bytes of zstd, LZMA, PixarLog, ThunderScan or NeXT data
// cannot hold a 16000 x 16000 picture: refused as damaged before the 768 MB
// its bitmap would take, which the data limit (256 MB more than the process
// holds) would refuse as out of memory.
TEST(TiffDecoder, TinyStripsOfAHugePictureAreRefusedBeforeAllocating) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory counts as data";
  const auto page = [](uint32_t compression, uint32_t photometric, uint32_t bits,
                       uint32_t samples) -> std::vector<Tag> {
    return {{256, 16000},       {257, 16000},       {258, bits},
            {259, compression}, {262, photometric}, {277, samples}};
  };
  const std::vector<Tag> pages[] = {page(COMPRESSION_ZSTD, PHOTOMETRIC_RGB, 8, 3),
                                    page(COMPRESSION_LZMA, PHOTOMETRIC_RGB, 8, 3),
                                    page(COMPRESSION_PIXARLOG, PHOTOMETRIC_RGB, 8, 3),
                                    page(COMPRESSION_THUNDERSCAN, PHOTOMETRIC_MINISBLACK, 4, 1),
                                    page(COMPRESSION_NEXT, PHOTOMETRIC_MINISBLACK, 2, 1)};
  for (const std::vector<Tag>& tags : pages) {
    const std::vector<uint8_t> file = handMadeTiff(tags, 512, 0);
    const auto refusal = [&file] {
      const auto limit = rlim_t(dataSegmentBytes() + 256 * 1024 * 1024);
      const rlimit data{limit, limit};
      if (setrlimit(RLIMIT_DATA, &data) != 0) std::_Exit(100);
      std::_Exit(int(decodeTiff(file).status));
    };
    EXPECT_EXIT(refusal(), testing::ExitedWithCode(int(Status::Damaged)), "")
        << "compression " << tags[3].value;
  }
}

}  // namespace
