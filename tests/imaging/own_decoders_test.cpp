// TGA, PCX and Softimage PIC: the decoders of our own, over a table of the
// variants each format allows.
#include <gtest/gtest.h>

#include <algorithm>

#include "format_fixtures.h"
#include "imaging/decoders/format_decoders.h"

using namespace vorlux;

namespace {

// Opaque, half, clear and quarter alpha, repeated through the palette by makePalette, so entry 5
// gets 128 and entry 6 gets 0.
constexpr uint8_t kAlphas[4] = {255, 128, 0, 64};

// Palette of `colours` entries, optionally each with its own alpha.
Palette makePalette(int colours, bool alpha) {
  Palette p = testPalette(colours);
  if (alpha)
    for (int i = 0; i < colours; ++i) p[i].a = kAlphas[i % 4];
  return p;
}

// Draws a picture row by row from the top, using only colours of the palette. A format with a
// colour map can therefore store it without loss when its writer is given the same palette.
TestPicture pictureOf(const Palette& palette, int width, int height) {
  TestPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels.push_back(palette[indexAt(x, y, int(palette.size()))]);
  return p;
}

// Copies red into green and blue and keeps alpha, so the expectation needs no luminance formula or
// rounding. It works on its own copy of the picture.
TestPicture grey(TestPicture p) {
  for (Rgba& c : p.pixels) c.g = c.b = c.r;
  return p;
}

// Returns a copy with the same colours and alpha 255, leaving the caller's picture as it was.
TestPicture opaque(TestPicture p) {
  for (Rgba& c : p.pixels) c.a = 255;
  return p;
}

// ---- TGA ----

struct TgaCase {
  const char* name;
  TgaOptions options;
  int colours;
  bool alpha;  // the picture has transparency the file keeps
  // The depth the decoder must report. For mapped files it is the size of an index, not of a map
  // entry, and 15-bit pixels count as 16.
  int sourceBits;
};

class TgaVariant : public testing::TestWithParam<TgaCase> {};

// Writes a picture with makeTga, decodes it and compares pixels, reported depth and detected
// format. Grey conversion happens before `expected` is copied, so file and expectation agree on
// it. Dropping alpha happens after, so the writer still gets the original alpha values and the
// decoder has to disregard them.
TEST_P(TgaVariant, DecodesPixelsAndDepth) {
  const TgaCase& c = GetParam();
  const bool mapped = c.options.imageType == 1 || c.options.imageType == 9;
  const bool isGrey = c.options.imageType == 3 || c.options.imageType == 11;
  const Palette palette = makePalette(c.colours, c.alpha);
  TestPicture picture = pictureOf(palette, 7, 5);
  if (isGrey) picture = grey(picture);
  TestPicture expected = picture;
  // 32-bit pixels whose descriptor declares no alpha bits are opaque.
  if (c.options.alphaBits == 0) expected = opaque(expected);

  // Only types 1 and 9 store indices, so the other types are given an empty palette.
  const auto file = makeTga(picture, c.options, mapped ? palette : Palette{});
  const Result<DecodedPicture> decoded = decodeTga(file);
  EXPECT_TRUE(showsPicture(decoded, expected));
  EXPECT_EQ(decoded.value.sourceBitsPerPixel, c.sourceBits);
  EXPECT_EQ(detectFormat(file), PictureFormat::Tga);
}

TgaOptions tga(int type, int bits, int mapBits = 24) {
  TgaOptions o;
  o.imageType = type;
  o.pixelBits = bits;
  o.mapEntryBits = mapBits;
  return o;
}
TgaOptions withAlpha(TgaOptions o) {
  o.alphaBits = 8;
  return o;
}
// Changes the order in which pixels are stored, not the picture: the test still expects the same
// upright image.
TgaOptions oriented(TgaOptions o, bool top, bool right) {
  o.topToBottom = top;
  o.rightToLeft = right;
  return o;
}
// Combines two fields that each shift a lookup: an ID of 5 bytes moves the start of the colour
// map, and a first index of `first` changes which stored entry a pixel value refers to.
TgaOptions withMapStart(TgaOptions o, int first) {
  o.mapFirst = first;
  o.idLength = 5;
  return o;
}

// Covers the types both raw and run-length coded (9, 10 and 11). The final lambda makes `name`
// part of the test's name, so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tga, TgaVariant,
    testing::Values(TgaCase{"mapped_map24", tga(1, 8, 24), 16, false, 8},
                    TgaCase{"mapped_map15", tga(1, 8, 15), 16, false, 8},
                    TgaCase{"mapped_map16", tga(1, 8, 16), 16, false, 8},
                    TgaCase{"mapped_map32_alpha", withAlpha(tga(1, 8, 32)), 16, true, 8},
                    TgaCase{"mapped_first_index_and_id", withMapStart(tga(1, 8), 3), 16, false, 8},
                    TgaCase{"mapped_16bit_index", tga(1, 16), 16, false, 16},
                    TgaCase{"true15", tga(2, 15), 16, false, 16},
                    TgaCase{"true16", tga(2, 16), 16, false, 16},
                    TgaCase{"true24", tga(2, 24), 16, false, 24},
                    TgaCase{"true32_alpha", withAlpha(tga(2, 32)), 16, true, 32},
                    TgaCase{"true32_no_alpha_bits", tga(2, 32), 16, true, 32},
                    TgaCase{"grey8", tga(3, 8), 16, false, 8},
                    TgaCase{"grey16_alpha", withAlpha(tga(3, 16)), 16, true, 16},
                    TgaCase{"rle_mapped", tga(9, 8, 24), 16, false, 8},
                    TgaCase{"rle_true16", tga(10, 16), 16, false, 16},
                    TgaCase{"rle_true24", tga(10, 24), 16, false, 24},
                    TgaCase{"rle_true32_alpha", withAlpha(tga(10, 32)), 16, true, 32},
                    TgaCase{"rle_grey8", tga(11, 8), 16, false, 8},
                    TgaCase{"top_to_bottom", oriented(tga(2, 24), true, false), 16, false, 24},
                    TgaCase{"right_to_left", oriented(tga(2, 24), false, true), 16, false, 24},
                    TgaCase{"rle_top_right", oriented(tga(10, 24), true, true), 16, false, 24}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- PCX ----

struct PcxCase {
  const char* name;
  PcxOptions options;
  int colours;  // 0: true colour
  // Widths such as 7, 9 and 21 leave a one-bit row ending inside a byte: 21 pixels fill two bytes
  // and five bits of a third.
  int width;
};

class PcxVariant : public testing::TestWithParam<PcxCase> {};

// Follows the same round trip as the TGA test. True-colour cases, with `colours` 0, still draw
// from 16 colours but hand makePcx an empty palette.
TEST_P(PcxVariant, DecodesPixelsAndDepth) {
  const PcxCase& c = GetParam();
  // Four planes mean RGBA only at 8 bits each; four 1-bit planes form a 16-colour index instead.
  const bool alpha = c.options.planes == 4 && c.options.bitsPerPlane == 8;
  Palette palette = makePalette(c.colours ? c.colours : 16, alpha);
  // Such a file has no palette of its own, so the picture must be drawn in the black and white the
  // decoder falls back on.
  if (c.options.version == 3 && c.colours == 2) palette = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  const TestPicture picture = pictureOf(palette, c.width, 5);
  const auto file = makePcx(picture, c.options, c.colours ? palette : Palette{});
  const Result<DecodedPicture> decoded = decodePcx(file);
  EXPECT_TRUE(showsPicture(decoded, picture));
  // Bits of all planes together: 1 * 4 = 4 for the EGA case and 8 * 3 = 24 for RGB.
  EXPECT_EQ(decoded.value.sourceBitsPerPixel, c.options.bitsPerPlane * c.options.planes);
  EXPECT_EQ(detectFormat(file), PictureFormat::Pcx);
}

PcxOptions pcx(int bits, int planes) {
  PcxOptions o;
  o.bitsPerPlane = bits;
  o.planes = planes;
  return o;
}
PcxOptions version3(PcxOptions o) {
  o.version = 3;
  return o;
}
// Lets a run continue past the end of a row, so a decoder that restarts its run state on each row
// would lose its place.
PcxOptions crossing(PcxOptions o) {
  o.runsCrossRows = true;
  return o;
}
// Makes stored rows longer than the pixels need, so the decoder has to step by the row length in
// the header, not by the width.
PcxOptions padded(PcxOptions o) {
  o.extraPadding = 2;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Pcx, PcxVariant,
    testing::Values(
        PcxCase{"mono", pcx(1, 1), 2, 7}, PcxCase{"mono_wide", pcx(1, 1), 2, 21},
        PcxCase{"mono_without_palette", version3(pcx(1, 1)), 2, 9},
        PcxCase{"planar_4_colours", pcx(1, 2), 4, 7}, PcxCase{"planar_8_colours", pcx(1, 3), 8, 7},
        PcxCase{"ega_16_colours", pcx(1, 4), 16, 11}, PcxCase{"packed_2bit", pcx(2, 1), 4, 7},
        PcxCase{"packed_4bit", pcx(4, 1), 16, 7}, PcxCase{"palette_256", pcx(8, 1), 16, 7},
        PcxCase{"palette_runs_cross_rows", crossing(pcx(8, 1)), 16, 7},
        PcxCase{"rgb_three_planes", pcx(8, 3), 0, 7},
        PcxCase{"rgb_runs_cross_rows", crossing(pcx(8, 3)), 0, 7},
        PcxCase{"rgb_padded_rows", padded(pcx(8, 3)), 0, 7},
        PcxCase{"rgba_four_planes", pcx(8, 4), 0, 7}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Draws with black, blue, green and cyan, the first four standard EGA colours, and checks that the
// decoder supplies them itself.
TEST(PcxDecoder, Version3PlanarFilesUseTheStandardColours) {
  const Palette ega = {{0, 0, 0, 255}, {0, 0, 0xAA, 255}, {0, 0xAA, 0, 255}, {0, 0xAA, 0xAA, 255}};
  const TestPicture picture = pictureOf(ega, 7, 3);
  std::vector<uint8_t> file = makePcx(picture, version3(pcx(1, 2)), ega);
  // Version 3 files carry no palette: whatever the header holds is ignored.
  std::fill(file.begin() + 16, file.begin() + 64, uint8_t(0x77));
  EXPECT_TRUE(showsPicture(decodePcx(file), picture));
}

// ---- Softimage PIC ----

struct PicCase {
  const char* name;
  std::vector<PicPacket> packets;
  // Must be true exactly when some packet's mask includes 0x10, the alpha channel, as it sets both
  // the picture's alpha and the expected depth.
  bool alpha;
  int width;
};

class PicVariant : public testing::TestWithParam<PicCase> {};

// Checks that the channels spread over the packets come together in one picture, with 8 bits for
// each: 24 without alpha and 32 with it.
TEST_P(PicVariant, DecodesPixelsAndDepth) {
  const PicCase& c = GetParam();
  const TestPicture picture = pictureOf(makePalette(16, c.alpha), c.width, 5);
  const auto file = makePic(picture, c.packets);
  const Result<DecodedPicture> decoded = decodeSoftimagePic(file);
  EXPECT_TRUE(showsPicture(decoded, picture));
  EXPECT_EQ(decoded.value.sourceBitsPerPixel, c.alpha ? 32 : 24);
  EXPECT_EQ(detectFormat(file), PictureFormat::SoftimagePic);
}

// Each packet gives a coding, 0 for raw, 1 for pure runs and 2 for mixed runs, then a channel
// mask: 0x80 red, 0x40 green, 0x20 blue, 0x10 alpha. 0xE0 is thus RGB and 0xF0 RGBA. The width of
// 300 is more than a one-byte count can hold, so a single such run cannot cover a row.
INSTANTIATE_TEST_SUITE_P(
    Pic, PicVariant,
    testing::Values(PicCase{"raw_rgb", {{0, 0xE0}}, false, 7},
                    PicCase{"pure_runs_rgb", {{1, 0xE0}}, false, 7},
                    PicCase{"mixed_runs_rgb", {{2, 0xE0}}, false, 7},
                    PicCase{"mixed_rgb_then_alpha", {{2, 0xE0}, {2, 0x10}}, true, 7},
                    PicCase{"raw_rgba", {{0, 0xF0}}, true, 7},
                    PicCase{"channel_per_packet", {{1, 0x80}, {0, 0x40}, {2, 0x20}}, false, 7},
                    PicCase{"long_runs", {{2, 0xE0}, {1, 0x10}}, true, 300}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
