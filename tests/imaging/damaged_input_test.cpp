// Detection by content, and refusal of damaged, truncated and lying files.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "format_fixtures.h"
#include "imaging/decoders/format_decoders.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/io/picture_file.h"
#include "library_fixtures.h"

using namespace vorlux;

namespace {

// Pixels are appended row by row. Their colours come from indexes made with 16, the same size as
// the testPalette(16) handed to the colour-mapped samples.
TestPicture smallPicture(int width = 7, int height = 5) {
  TestPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels.push_back(paletteColour(indexAt(x, y, 16)));
  return p;
}

// The name becomes part of the gtest name, so it must be unique and hold only letters, digits and
// underscores. The file is built by a function, so each test makes its own bytes.
struct Sample {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  PictureFormat format;
  size_t pixelFreeTail = 0;  // trailing bytes that hold no pixels (PNG's end chunk)
};

// The lambdas capture by copy because gtest keeps the samples long after the picture, palette and
// options declared here are gone.
std::vector<Sample> samples() {
  const TestPicture p = smallPicture();
  const Palette palette = testPalette(16);
  TgaOptions rleTga;
  rleTga.imageType = 10;
  PcxOptions rgbPcx;
  BmpOptions rle8;
  rle8.bits = 8;
  rle8.compression = 1;
  BmpOptions bmp8;
  bmp8.bits = 8;
  return {
      {"tga_raw", [=] { return makeTga(p, TgaOptions{}); }, PictureFormat::Tga},
      {"tga_rle", [=] { return makeTga(p, rleTga); }, PictureFormat::Tga},
      {"tga_mapped",
       [=] {
         TgaOptions o;
         o.imageType = 1;
         o.pixelBits = 8;
         return makeTga(p, o, palette);
       },
       PictureFormat::Tga},
      {"pcx_rgb", [=] { return makePcx(p, rgbPcx); }, PictureFormat::Pcx},
      {"pic_mixed",
       [=] {
         return makePic(p, {{2, 0xE0}, {2, 0x10}});
       },
       PictureFormat::SoftimagePic},
      {"pic_pure",
       [=] {
         return makePic(p, {{1, 0xF0}});
       },
       PictureFormat::SoftimagePic},
      {"bmp_8bit", [=] { return makeBmp(p, bmp8, palette); }, PictureFormat::Bmp},
      {"bmp_rle8", [=] { return makeBmp(p, rle8, palette); }, PictureFormat::Bmp},
      {"png_rgba",
       [] {
         // makePng needs somewhere to put the picture it expects to be decoded. These tests look
         // at status and format alone, so it is dropped.
         TestPicture e;
         return makePng({6, 8}, 9, 6, e);
       },
       PictureFormat::Png, 12},
      {"png_interlaced",
       [] {
         TestPicture e;
         return makePng({2, 8, true}, 9, 6, e);
       },
       PictureFormat::Png, 12},
      {"tiff_lzw",
       [] {
         TestPicture e;
         return makeTiff({PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW}, 9, 6, e);
       },
       PictureFormat::Tiff},
  };
}

class DamagedSample : public testing::TestWithParam<Sample> {};

// This is the baseline for the truncation test: a sample that could not be decoded whole would
// have its cuts refused for the wrong reason.
TEST_P(DamagedSample, WholeFileDecodesAndIsDetected) {
  const auto file = GetParam().make();
  EXPECT_EQ(detectFormat(file), GetParam().format);
  EXPECT_EQ(decodePicture(file).status, Status::Ok);
}

// Every cut, wherever it falls, is refused: no partial picture passes as whole.
TEST_P(DamagedSample, TruncatedFileIsRefused) {
  const auto file = GetParam().make();
  // PNG's closing chunk takes 12 bytes: length, type and checksum at 4 bytes each, with no data. A
  // cut inside it loses no pixels, so the loop stops before it and each cut tried drops at least
  // one earlier byte.
  const size_t whole = file.size() - GetParam().pixelFreeTail;
  // Lengths start with the empty file and go up by one to 160, then by three: 159, 160, 163, 166.
  for (size_t length = 0; length < whole; length += (length < 160 ? 1 : 3)) {
    const Result<DecodedPicture> decoded = decodePicture(cut(file, length));
    EXPECT_NE(decoded.status, Status::Ok) << "cut at " << length << " of " << file.size();
    EXPECT_TRUE(decoded.value.bitmap.isNull());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedSample, testing::ValuesIn(samples()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- headers claiming pictures over the limits ----

void putU16le(std::vector<uint8_t>& f, size_t at, int v) {
  // Low byte first: 20000 is 0x4E20 and is stored as 20 4E. Nothing is bounds-checked here, so the
  // vector must already reach past the bytes being patched.
  f[at] = uint8_t(v);
  f[at + 1] = uint8_t(v >> 8);
}
void putU32le(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  putU16le(f, at, int(v & 0xFFFF));
  putU16le(f, at + 2, int(v >> 16));
}
void putU32be(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  // PNG keeps its integers high byte first, so the shifts run 24, 16, 8, 0.
  for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A minimal little-endian TIFF naming a width x height RGB picture in one strip.
std::vector<uint8_t> tiffHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Each pair is a tag and its field type, 3 for SHORT and 4 for LONG. Tags must ascend in a TIFF
  // directory, and the values below are matched to them by position, so a new tag needs its value
  // at the same index and the entry count of 9 raised throughout.
  const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3},
                              {273, 4}, {277, 3}, {278, 4}, {279, 4}};
  // Rows per strip (278) equals the height, which makes a single strip. It starts at byte 200 and
  // claims 64 bytes, whereas 20000 x 10000 RGB pixels would need 600,000,000.
  const uint32_t values[] = {width, height, 8, 1, 2, 200, 3, height, 64};
  // Header 8, entry count 2, nine entries of 12 and a next-directory offset of 4 end at byte 122.
  // The zero fill leaves that offset 0, which ends the directory chain. The total of 386 bytes
  // keeps the strip, bytes 200 to 263, inside the file.
  f.resize(8 + 2 + 9 * 12 + 4 + 64 + 200, 0);
  putU16le(f, 8, 9);
  for (int i = 0; i < 9; ++i) {
    const size_t at = 10 + 12 * i;
    putU16le(f, at, tags[i][0]);
    putU16le(f, at + 2, tags[i][1]);
    putU32le(f, at + 4, 1);
    // SHORT values can be written as 32 bits too: in little-endian order the value lands in the
    // first two bytes, where a reader looks for it, followed by zeros.
    putU32le(f, at + 8, values[i]);
  }
  return f;
}

struct LyingCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  Status status;
};

class LyingHeader : public testing::TestWithParam<LyingCase> {};

// The status tells the two refusals apart. A file over the limits is also short of data, yet must
// report TooLarge, so the limits have to be checked before missing pixels are noticed.
TEST_P(LyingHeader, IsRefusedBeforeDecoding) {
  const Result<DecodedPicture> decoded = decodePicture(GetParam().make());
  EXPECT_EQ(decoded.status, GetParam().status);
  EXPECT_TRUE(decoded.value.bitmap.isNull());
}

// Only the size fields are overwritten; the pixel data is still that of the 7 x 5 picture. The
// sizes are 16-bit, so 65535 is the largest that can be claimed.
std::vector<uint8_t> tgaSized(int width, int height, int type = 2) {
  TgaOptions o;
  o.imageType = type;
  auto f = makeTga(smallPicture(), o);
  putU16le(f, 12, width);
  putU16le(f, 14, height);
  return f;
}
std::vector<uint8_t> pcxSized(int width, int height) {
  auto f = makePcx(smallPicture(), PcxOptions{});
  // PCX stores the last column and row rather than a size, so 20000 goes in as 19999. The bytes
  // per row at 66 are changed along with the width to keep the header consistent with itself.
  putU16le(f, 8, width - 1);
  putU16le(f, 10, height - 1);
  putU16le(f, 66, width);
  return f;
}
std::vector<uint8_t> picSized(int width, int height) {
  auto f = makePic(smallPicture(), {{2, 0xE0}});
  // This format's sizes are 16-bit with the high byte first, so putU16le cannot be used.
  f[92] = uint8_t(width >> 8);
  f[93] = uint8_t(width);
  f[94] = uint8_t(height >> 8);
  f[95] = uint8_t(height);
  return f;
}
std::vector<uint8_t> bmpSized(int32_t width, int32_t height) {
  BmpOptions o;
  auto f = makeBmp(smallPicture(), o);
  // BMP sizes are signed 32-bit, and a negative height means rows stored top-down. The cast keeps
  // the two's complement bits: -40000 is written as 0xFFFF63C0, and the limit must hold for its
  // magnitude.
  putU32le(f, 18, uint32_t(width));
  putU32le(f, 22, uint32_t(height));
  return f;
}
std::vector<uint8_t> pngSized(uint32_t width, uint32_t height) {
  TestPicture e;
  auto f = makePng({2, 8}, 9, 6, e);
  // The width follows the 8-byte signature and the 4-byte length and type of the header chunk, at
  // byte 16.
  putU32be(f, 16, width);
  putU32be(f, 20, height);
  return f;  // the header's checksum no longer matches either
}

// A side of 65535 with 2 rows makes only 131,070 pixels, so the side limit has to act by itself.
// 30000 x 30000 is 900 million pixels and too large, while 20000 x 10000, at 200 million, passes
// the limits and must fail for want of data.
INSTANTIATE_TEST_SUITE_P(
    Limits, LyingHeader,
    testing::Values(
        LyingCase{"tga_side_over_limit", [] { return tgaSized(65535, 2); }, Status::TooLarge},
        LyingCase{"tga_pixels_over_limit", [] { return tgaSized(30000, 30000); }, Status::TooLarge},
        LyingCase{"tga_short_of_claimed_pixels", [] { return tgaSized(20000, 10000); },
                  Status::Damaged},
        LyingCase{"tga_rle_short_of_claimed_pixels", [] { return tgaSized(20000, 10000, 10); },
                  Status::Damaged},
        LyingCase{"pcx_side_over_limit", [] { return pcxSized(65535, 3); }, Status::TooLarge},
        LyingCase{"pcx_short_of_claimed_pixels", [] { return pcxSized(20000, 10000); },
                  Status::Damaged},
        LyingCase{"pic_over_limit", [] { return picSized(65535, 65535); }, Status::TooLarge},
        LyingCase{"pic_short_of_claimed_pixels", [] { return picSized(20000, 10000); },
                  Status::Damaged},
        LyingCase{"bmp_over_limit", [] { return bmpSized(100000, 100000); }, Status::TooLarge},
        LyingCase{"bmp_top_down_over_limit", [] { return bmpSized(40000, -40000); },
                  Status::TooLarge},
        LyingCase{"png_over_limit", [] { return pngSized(1000000, 1000000); }, Status::TooLarge},
        LyingCase{"tiff_over_limit", [] { return tiffHeader(1000000, 1000000); }, Status::TooLarge},
        LyingCase{"tiff_short_of_claimed_pixels", [] { return tiffHeader(20000, 10000); },
                  Status::Damaged},
        LyingCase{"tiff_pixels_over_limit", [] { return tiffHeader(30000, 30000); },
                  Status::TooLarge}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- run-length counts that disagree with the picture ----

TEST(RunLengthDamage, TgaPacketPastTheLastPixelIsRefused) {
  std::vector<uint8_t> f(18, 0);
  f[2] = 10;  // RLE true colour, 2 x 2, 24 bits
  putU16le(f, 12, 2);
  putU16le(f, 14, 2);
  f[16] = 24;
  // The high bit marks a run and the low seven bits hold the count less one, so 7 means 8 pixels.
  // The three bytes after it are the one 24-bit colour repeated.
  f.insert(f.end(), {0x80 | 7, 1, 2, 3});  // a run of 8 pixels into a picture of 4
  EXPECT_EQ(decodeTga(f).status, Status::Damaged);
  f.back() = 3;
  // Byte 18 is the packet header, right behind the 18-byte file header. A stored 3 means 4 pixels,
  // exactly 2 x 2, which shows that the count alone caused the refusal above.
  f[18] = 0x80 | 3;  // exactly 4: whole
  EXPECT_EQ(decodeTga(f).status, Status::Ok);
}

TEST(RunLengthDamage, TgaIndexOutsideTheColourMapIsRefused) {
  TgaOptions o;
  o.imageType = 1;
  o.pixelBits = 8;
  auto f = makeTga(smallPicture(), o, testPalette(16));
  // The last byte is the last pixel's index. The map has 16 entries, so 0 to 15 are valid and 200
  // is not.
  f.back() = 200;
  EXPECT_EQ(decodeTga(f).status, Status::Damaged);
}

struct PicRunCase {
  const char* name;
  int encoding;
  std::vector<uint8_t> row;  // one row of a 4-pixel-wide, one-channel picture
  Status status;
};

class PicRuns : public testing::TestWithParam<PicRunCase> {};

TEST_P(PicRuns, CountsAreCheckedAgainstTheRow) {
  auto f = makePic(smallPicture(4, 1), {{GetParam().encoding, 0x80}});
  // Keeps the 104-byte header and the one 4-byte channel description and drops the row makePic
  // wrote, so the case's own row takes its place.
  f.resize(104 + 4);
  f.insert(f.end(), GetParam().row.begin(), GetParam().row.end());
  EXPECT_EQ(decodeSoftimagePic(f).status, GetParam().status);
}

// Encoding 1 is a count and a value, and a count of 0 is refused even if a full run follows. In
// encoding 2 a count above 128 is a run of count - 127, below 128 it announces count + 1 literals,
// and 128 puts the run length in the next two bytes, high byte first. So {129, 9, 1, 7, 8} is two
// 9s, then 7 and 8: four pixels.
INSTANTIATE_TEST_SUITE_P(
    Pic, PicRuns,
    testing::Values(PicRunCase{"pure_exact", 1, {4, 9}, Status::Ok},
                    PicRunCase{"pure_past_row", 1, {5, 9}, Status::Damaged},
                    PicRunCase{"pure_zero_count", 1, {0, 9, 4, 9}, Status::Damaged},
                    PicRunCase{"mixed_exact", 2, {127 + 2, 9, 1, 7, 8}, Status::Ok},
                    PicRunCase{"mixed_run_past_row", 2, {127 + 5, 9}, Status::Damaged},
                    PicRunCase{"mixed_literals_past_row", 2, {4, 1, 2, 3, 4, 5}, Status::Damaged},
                    PicRunCase{"mixed_long_run_past_row", 2, {128, 0, 5, 9}, Status::Damaged},
                    PicRunCase{"mixed_long_run_exact", 2, {128, 0, 4, 9}, Status::Ok}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- detection ----

TEST(DetectFormat, ContentDecidesNotTheName) {
  TestPicture expected;
  const auto png = makePng({2, 8}, 9, 6, expected);
  // What a file called "obrázek.jpg" holding a PNG would give us.
  const Result<DecodedPicture> decoded = decodePicture(png);
  // Both functions are given bytes alone, so no file name can sway the answer.
  EXPECT_EQ(detectFormat(png), PictureFormat::Png);
  EXPECT_TRUE(showsPicture(decoded, expected));
}

// Files whose names lie about their content, with Czech letters and blanks.
TEST(DetectFormat, FileLoadsWhateverItsExtension) {
  TestPicture expected;
  // The bits are the depth of the file's own pixels: the channel mask 0xF0 names four 8-bit
  // channels, hence 32, and the other two files have three.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int bits;
  } files[] = {
      {"obrázek s mezerou.jpg", makePng({2, 8}, 9, 6, expected), 24},
      {"žluťoučký kůň.tga", makePcx(smallPicture(), PcxOptions{}), 24},
      {"snímek.bmp", makePic(smallPicture(), {{2, 0xF0}}), 32},
  };
  QTemporaryDir dir;
  for (const auto& f : files) {
    const QString path = dir.filePath(QString::fromUtf8(f.name));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(f.bytes.data()), qint64(f.bytes.size()));
    // Closing flushes QFile's buffer; without it the loader could find a short or empty file.
    out.close();
    const Result<LoadedPicture> loaded = loadPictureFile(path);
    EXPECT_EQ(loaded.status, Status::Ok) << f.name;
    const LoadedPicture& picture = loaded.value;
    EXPECT_EQ(picture.fileBitsPerPixel, f.bits) << f.name;
    EXPECT_GT(picture.bitmap.width(), 0) << f.name;
  }
}

TEST(DetectFormat, RefusesWhatIsNoPicture) {
  const std::string text = "Toto není obrázek, jen text s háčky a čárkami.";
  // The third case has the BM signature but 99 as its info header size at byte 14, so a signature
  // alone must not pass. The zero block matters because TGA has no signature at its start and
  // could be taken for almost anything.
  const std::vector<uint8_t> cases[] = {
      {},
      {text.begin(), text.end()},
      {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99,
       0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      std::vector<uint8_t>(200, 0),
  };
  for (const auto& data : cases) {
    EXPECT_EQ(detectFormat(data), PictureFormat::Unknown);
    EXPECT_EQ(decodePicture(data).status, Status::UnknownFormat);
  }
}

TEST(DetectFormat, TgaNeedsAConsistentHeader) {
  const auto good = makeTga(smallPicture(), TgaOptions{});
  // If the untouched file were not recognised, each broken copy below would pass without proving
  // anything.
  ASSERT_EQ(detectFormat(good), PictureFormat::Tga);
  const std::pair<size_t, uint8_t> breaks[] = {
      {1, 2},      // colour-map type
      {2, 4},      // image type
      {16, 12},    // pixel depth
      {17, 0xC0},  // interleave bits
      {5, 1},      // a colour-map length without a map
  };
  // Each round starts from a fresh copy, so exactly one header byte is wrong at a time.
  for (auto [at, value] : breaks) {
    auto f = good;
    f[at] = value;
    EXPECT_EQ(detectFormat(f), PictureFormat::Unknown) << "byte " << at;
  }
}

}  // namespace
