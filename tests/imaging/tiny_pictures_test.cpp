// The smallest valid pictures of every variant each decoder reads: one pixel,
// one column, one row. Minimum-size guards and row arithmetic that are off by
// a little refuse these, or read past them.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "format_fixtures.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "jpeg_fixtures.h"
#include "library_fixtures.h"

using namespace vorlux;

namespace {

// Writes a width x height file and the picture it should decode to.
using Maker = std::function<std::vector<uint8_t>(int width, int height, TestPicture& expected)>;

// One kind of file to decode. The name becomes part of a test's name, so it may hold only letters,
// digits and underscores. The tolerance is the largest difference per channel that showsPicture
// lets pass.
struct Variant {
  std::string name;
  Maker make;
  int tolerance = 0;
};

// The palette must not be empty, since indexAt takes a remainder by its size. With 16 entries a 9
// x 1 picture uses the indexes 0 0 1 1 2 2 3 3 4, and a 1 x 9 picture uses 0, 3, 6 and then 5 six
// times.
TestPicture pictureOf(const Palette& palette, int width, int height) {
  TestPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(palette[size_t(indexAt(x, y, int(palette.size())))]);
  return p;
}

// Palette of `colours` entries whose alphas vary when `alpha` is set.
Palette paletteOf(int colours, bool alpha = false) {
  // Odd entries get alpha 128, even ones 255. A 1 x 1 picture shows entry 0 and so is opaque even
  // with `alpha` set; a 1 x 9 picture has its first translucent pixel in the second row, from
  // entry 3.
  Palette p = testPalette(colours);
  if (alpha)
    for (size_t i = 0; i < p.size(); ++i) p[i].a = uint8_t(i % 2 ? 128 : 255);
  return p;
}

// Red becomes the grey level and alpha stays as it was. p is a copy, so the caller has to assign
// the result back.
TestPicture greyed(TestPicture p) {
  for (Rgba& c : p.pixels) c.g = c.b = c.r;
  return p;
}

// ---- our own formats ----

void addTga(std::vector<Variant>& out) {
  struct {
    const char* name;
    int type, bits, mapBits, alphaBits;
    bool top, right;
  } const cases[] = {
      {"tga_mapped", 1, 8, 24, 0, false, false},
      {"tga_mapped_map16", 1, 8, 16, 0, false, false},
      {"tga_mapped_index16", 1, 16, 24, 0, false, false},
      {"tga_true16", 2, 16, 0, 0, false, false},
      {"tga_true24", 2, 24, 0, 0, false, false},
      {"tga_true32_alpha", 2, 32, 0, 8, false, false},
      {"tga_grey8", 3, 8, 0, 0, false, false},
      {"tga_grey16_alpha", 3, 16, 0, 8, false, false},
      {"tga_rle_mapped", 9, 8, 24, 0, false, false},
      {"tga_rle_true24", 10, 24, 0, 0, false, false},
      {"tga_rle_true32_alpha", 10, 32, 0, 8, false, false},
      {"tga_rle_grey8", 11, 8, 0, 0, false, false},
      {"tga_top_right", 2, 24, 0, 0, true, true},
      {"tga_rle_top_right", 10, 24, 0, 0, true, true},
  };
  for (const auto& c : cases) {
    TgaOptions o;
    o.imageType = c.type;
    o.pixelBits = c.bits;
    o.mapEntryBits = c.mapBits;
    o.alphaBits = c.alphaBits;
    o.topToBottom = c.top;
    o.rightToLeft = c.right;
    // Types 9 and 11 are the run-length forms of 1 and 3. Only the mapped types hand makeTga a
    // palette; the others get an empty one.
    const bool mapped = c.type == 1 || c.type == 9;
    const bool grey = c.type == 3 || c.type == 11;
    // The maker runs inside a test, long after this function has returned, so it holds copies. A
    // reference to o or c would dangle by then; the same goes for the makers below.
    out.push_back({c.name, [o, mapped, grey](int w, int h, TestPicture& expected) {
                     const Palette palette = paletteOf(16, o.alphaBits != 0);
                     expected = pictureOf(palette, w, h);
                     // Greyed before the file is made, so that the file and the expectation hold
                     // the same levels.
                     if (grey) expected = greyed(expected);
                     return makeTga(expected, o, mapped ? palette : Palette{});
                   }});
  }
}

void addPcx(std::vector<Variant>& out) {
  // A colours value of 0 marks files that store channel values: they are still drawn from 16
  // colours, but makePcx gets no palette. In the 1-bit rows each plane adds one bit to the index,
  // so 3 planes reach 8 colours.
  struct {
    const char* name;
    int bits, planes, colours;
  } const cases[] = {
      {"pcx_mono", 1, 1, 2},         {"pcx_planar_4", 1, 2, 4},    {"pcx_planar_8", 1, 3, 8},
      {"pcx_ega_16", 1, 4, 16},      {"pcx_packed_2bit", 2, 1, 4}, {"pcx_packed_4bit", 4, 1, 16},
      {"pcx_palette_256", 8, 1, 16}, {"pcx_rgb", 8, 3, 0},         {"pcx_rgba", 8, 4, 0},
  };
  for (const auto& c : cases) {
    PcxOptions o;
    o.bitsPerPlane = c.bits;
    o.planes = c.planes;
    const int colours = c.colours;
    out.push_back({c.name, [o, colours](int w, int h, TestPicture& expected) {
                     // Four planes alone do not mean alpha: pcx_ega_16 has four planes of one bit,
                     // which form an index. Alphas vary only with four planes of 8 bits, as in
                     // pcx_rgba.
                     const Palette palette =
                         paletteOf(colours ? colours : 16, o.planes == 4 && o.bitsPerPlane == 8);
                     expected = pictureOf(palette, w, h);
                     return makePcx(expected, o, colours ? palette : Palette{});
                   }});
  }
}

void addPic(std::vector<Variant>& out) {
  // Each packet pairs an encoding (0 raw, 1 pure runs, 2 mixed runs, as the names tell) with a
  // mask of the channels it carries. 0xE0 joins 0x80, 0x40 and 0x20, which pic_channel_per_packet
  // spreads over three packets; 0x10 adds the alpha.
  struct {
    const char* name;
    std::vector<PicPacket> packets;
    bool alpha;
  } const cases[] = {
      {"pic_raw", {{0, 0xE0}}, false},
      {"pic_pure_runs", {{1, 0xE0}}, false},
      {"pic_mixed_runs", {{2, 0xE0}}, false},
      {"pic_mixed_with_alpha", {{2, 0xE0}, {2, 0x10}}, true},
      {"pic_raw_rgba", {{0, 0xF0}}, true},
      {"pic_channel_per_packet", {{1, 0x80}, {0, 0x40}, {2, 0x20}}, false},
  };
  for (const auto& c : cases)
    out.push_back(
        {c.name, [packets = c.packets, alpha = c.alpha](int w, int h, TestPicture& expected) {
           expected = pictureOf(paletteOf(16, alpha), w, h);
           return makePic(expected, packets);
         }});
}

void addBmp(std::vector<Variant>& out) {
  // The masks are filled in where compression is 3, in the order red, green, blue, alpha: 0xF800,
  // 0x07E0 and 0x001F cover 5, 6 and 5 bits. An infoSize of 12 is the short OS/2 header. As in
  // addPcx, colours 0 means that no palette is written.
  struct {
    const char* name;
    int bits, compression, infoSize;
    uint32_t masks[4];
    int colours;
    bool topDown;
    int tolerance;
  } const cases[] = {
      {"bmp_1bit", 1, 0, 40, {}, 2, false, 0},
      {"bmp_4bit", 4, 0, 40, {}, 16, false, 0},
      {"bmp_8bit", 8, 0, 40, {}, 16, false, 0},
      {"bmp_rle4", 4, 2, 40, {}, 16, false, 0},
      {"bmp_rle8", 8, 1, 40, {}, 16, false, 0},
      {"bmp_rgb555", 16, 0, 40, {}, 0, false, 1},
      {"bmp_rgb565_bit_fields", 16, 3, 40, {0xF800, 0x07E0, 0x001F, 0}, 0, false, 2},
      {"bmp_rgb24", 24, 0, 40, {}, 0, false, 0},
      {"bmp_top_down_rgb24", 24, 0, 40, {}, 0, true, 0},
      {"bmp_rgb32", 32, 0, 40, {}, 0, false, 0},
      {"bmp_bgra32_bit_fields", 32, 3, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, false, 0},
      {"bmp_top_down_8bit", 8, 0, 40, {}, 16, true, 0},
      {"bmp_os2_8bit", 8, 0, 12, {}, 16, false, 0},
      {"bmp_os2_rgb24", 24, 0, 12, {}, 0, false, 0},
  };
  for (const auto& c : cases) {
    BmpOptions o;
    o.bits = c.bits;
    o.compression = c.compression;
    o.infoSize = c.infoSize;
    o.topDown = c.topDown;
    for (int k = 0; k < 4; ++k) o.masks[k] = c.masks[k];
    const int colours = c.colours;
    // A fourth mask is what tells the file's reader about alpha, so the palette's alphas vary only
    // where it is nonzero. bmp_rgb32 has no such mask and stays opaque.
    const bool alpha = c.masks[3] != 0;
    out.push_back({c.name,
                   [o, colours, alpha](int w, int h, TestPicture& expected) {
                     const Palette palette = paletteOf(colours ? colours : 16, alpha);
                     expected = pictureOf(palette, w, h);
                     return makeBmp(expected, o, colours ? palette : Palette{});
                   },
                   c.tolerance});
  }
}

// ---- formats read through libraries ----

void addPng(std::vector<Variant>& out) {
  // The options begin with PNG's colour type (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA)
  // and the bits per channel or index.
  struct {
    const char* name;
    PngOptions options;
  } const cases[] = {
      {"png_grey1", {0, 1}},
      {"png_grey16", {0, 16}},
      {"png_rgb8", {2, 8}},
      {"png_rgb16", {2, 16}},
      {"png_palette1", {3, 1}},
      {"png_palette4", {3, 4}},
      {"png_palette8", {3, 8}},
      {"png_grey_alpha8", {4, 8}},
      {"png_rgba16", {6, 16}},
      {"png_interlaced_rgb8", {2, 8, true}},
      {"png_interlaced_palette2", {3, 2, true}},
      {"png_palette_trns", {3, 8, false, true}},
  };
  for (const auto& c : cases)
    out.push_back({c.name, [o = c.options](int w, int h, TestPicture& expected) {
                     // Unlike the makers above, this one draws nothing itself: makePng has to fill
                     // in expected along with the file, and so does makeTiff below.
                     return makePng(o, w, h, expected);
                   }});
}

void addTiff(std::vector<Variant>& out) {
  // Lossless RGB, grey and palette files must match exactly. JPEG is lossy and gets 12 levels,
  // while CMYK conversion and alpha get one level for rounding.
  struct {
    const char* name;
    TiffOptions options;
    int tolerance;
  } const cases[] = {
      {"tiff_uncompressed", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE}, 0},
      {"tiff_lzw", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW}, 0},
      {"tiff_deflate", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE}, 0},
      {"tiff_packbits", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_PACKBITS}, 0},
      {"tiff_jpeg_ycbcr", {PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, true, false, true}, 12},
      {"tiff_ccitt_g3", {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3}, 0},
      {"tiff_ccitt_g4", {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4}, 0},
      {"tiff_palette", {PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_LZW}, 0},
      {"tiff_grey8", {PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE}, 0},
      {"tiff_grey16", {PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_NONE}, 0},
      {"tiff_rgb16", {PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW}, 0},
      {"tiff_tiled", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, true}, 0},
      {"tiff_cmyk", {PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE}, 1},
      {"tiff_rgba", {PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW, false, true}, 1},
  };
  for (const auto& c : cases)
    out.push_back({c.name,
                   [o = c.options](int w, int h, TestPicture& expected) {
                     return makeTiff(o, w, h, expected);
                   },
                   c.tolerance});
}

// One colour, so the lossy result can be held to a few levels per channel.
void addJpeg(std::vector<Variant>& out) {
  // The factors are luma's, with chroma at 1 x 1: 2, 1 halves chroma across, 1, 2 halves it down,
  // and 4, 1 quarters it across. A picture one pixel wide or high is then smaller than a single
  // chroma sample's area.
  struct {
    const char* name;
    int hSamp, vSamp;
    bool progressive;
  } const cases[] = {
      {"jpeg_444", 1, 1, false}, {"jpeg_422", 2, 1, false}, {"jpeg_420", 2, 2, false},
      {"jpeg_440", 1, 2, false}, {"jpeg_411", 4, 1, false}, {"jpeg_420_progressive", 2, 2, true},
  };
  const Rgba colour{198, 66, 132, 255};
  for (const auto& c : cases) {
    jpeg_fixtures::LibjpegOptions o;
    o.quality = 95;
    o.hSamp = c.hSamp;
    o.vSamp = c.vSamp;
    o.progressive = c.progressive;
    out.push_back({c.name,
                   [o, colour](int w, int h, TestPicture& expected) {
                     expected = {w, h, std::vector<Rgba>(size_t(w) * size_t(h), colour)};
                     // solidBitmap takes its channels in the order blue, green, red, the reverse
                     // of Rgba.
                     return jpeg_fixtures::libjpegEncode(
                         jpeg_fixtures::solidBitmap(w, h, colour.b, colour.g, colour.r), o);
                   },
                   4});
  }
  // Greyscale comes from the imaging code's encodeJpeg rather than from libjpegEncode, so this
  // variant runs that encoder and the decoder together on tiny sizes.
  out.push_back(
      {"jpeg_grey",
       [](int w, int h, TestPicture& expected) {
         expected = {w, h, std::vector<Rgba>(size_t(w) * size_t(h), {132, 132, 132})};
         JpegSettings grey;
         grey.grayscale = true;
         grey.luminanceFactor = 2;
         std::vector<uint8_t> bytes;
         // EXPECT, not ASSERT: a fatal assertion returns nothing, which a lambda that must return
         // bytes cannot do. After a failure here the decoding check still runs on whatever was
         // written.
         EXPECT_EQ(encodeJpeg(jpeg_fixtures::solidBitmap(w, h, 132, 132, 132), grey, bytes).status,
                   Status::Ok);
         return bytes;
       },
       4});
}

// Building the list makes no files; each maker runs in its own test. The 76 variants at three
// sizes give 228 tests.
std::vector<Variant> variants() {
  std::vector<Variant> all;
  addTga(all);
  addPcx(all);
  addPic(all);
  addBmp(all);
  addPng(all);
  addTiff(all);
  addJpeg(all);
  return all;
}

struct Size {
  int width, height;
};

// Names instead of bytes in failure messages.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }
// GoogleTest finds PrintTo through the argument's namespace, so it has to stay in the same one as
// its type.
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class TinyPicture : public testing::TestWithParam<std::tuple<Variant, Size>> {};

TEST_P(TinyPicture, DecodesToItsPixels) {
  const auto& [variant, size] = GetParam();
  TestPicture expected;
  const std::vector<uint8_t> file = variant.make(size.width, size.height, expected);
  // A maker that left expected untouched would leave it at 0 x 0; stop here rather than compare
  // with an empty picture.
  ASSERT_EQ(expected.width, size.width);
  EXPECT_TRUE(showsPicture(decodePicture(file), expected, variant.tolerance));
}

// Nine is one more than a byte's eight pixels at 1 bit, so a 9 x 1 row of such a picture needs a
// second byte holding a single pixel. Swapping the sides gives nine rows of one pixel each.
INSTANTIATE_TEST_SUITE_P(Decoders, TinyPicture,
                         testing::Combine(testing::ValuesIn(variants()),
                                          testing::Values(Size{1, 1}, Size{1, 9}, Size{9, 1})),
                         [](const auto& testCase) {
                           // Variant and size together keep the names unique, as in bmp_1bit_1x9.
                           const Size s = std::get<1>(testCase.param);
                           return std::get<0>(testCase.param).name + "_" + std::to_string(s.width) +
                                  "x" + std::to_string(s.height);
                         });

}  // namespace
