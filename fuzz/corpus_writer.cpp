// Writes the fuzzers' seed corpora: one small valid file of every variant the
// decoders and the metadata carrying read, made by the same fixture writers
// their tests use.
// Usage: fuzz_corpus_writer <fuzz/corpus folder>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/exif_builder.h"
#include "imaging/format_fixtures.h"
#include "imaging/jpeg_fixtures.h"
#include "imaging/library_fixtures.h"

namespace {

// Used in turn by palette entry, so an alpha palette holds opaque, half, clear and quarter-opaque
// colours; entry 6 gets kAlphas[6 % 4], which is 0.
constexpr uint8_t kAlphas[4] = {255, 128, 0, 64};

// Without the alpha flag the entries stay exactly as testPalette made them.
Palette makePalette(int colours, bool alpha) {
  Palette p = testPalette(colours);
  if (alpha)
    for (int i = 0; i < colours; ++i) p[size_t(i)].a = kAlphas[i % 4];
  return p;
}

// Fills the pixels row by row, so the pixel at x, y ends up at y * width + x: in a 7x5 picture, x
// 2 in row 1 is number 9.
TestPicture pictureOf(const Palette& palette, int width, int height, bool grey = false) {
  TestPicture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The index is used unchecked, so indexAt must return less than the palette size it is
      // given, and the palette must not be empty.
      Rgba c = palette[size_t(indexAt(x, y, int(palette.size())))];
      // Red is copied over green and blue while alpha stays, which makes the picture one a grey
      // format can hold.
      if (grey) c.g = c.b = c.r;
      p.pixels.push_back(c);
    }
  return p;
}

// Each variant at a typical small size and at the edge sizes where row and
// run arithmetic goes wrong.
struct Size {
  int width, height;
  const char* name;
};
// A width of 9 leaves a partly filled last byte: at 1 bit a row takes 2 bytes with 7 bits spare,
// at 4 bits it takes 5 bytes with half of one spare. The 1x4 size gives rows of a single pixel.
constexpr Size kSizes[] = {{7, 5, "7x5"}, {1, 1, "1x1"}, {1, 4, "1x4"}, {9, 1, "9x1"}};

// A failed file does not stop the run: the error is printed and remembered, the remaining seeds
// are still written, and main asks for failed() at the end.
class Writer {
 public:
  explicit Writer(const QString& root) : root_(root) {}

  void write(const char* target, const std::string& name, const std::vector<uint8_t>& bytes) {
    // The target name becomes a subfolder of the root, so each fuzzer gets a corpus of its own,
    // for example tga_fuzz. Files of the same name from an earlier run are replaced.
    const QString folder = root_ + "/" + target;
    QDir().mkpath(folder);
    QFile file(folder + "/" + QString::fromStdString(name));
    // The write is tried only after a successful open, and a short write counts as a failure too.
    // A folder that could not be made shows up here as a failed open.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size())) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
      // Nothing sets this back to false, so a later success cannot hide an earlier failure.
      failed_ = true;
    }
  }
  bool failed() const { return failed_; }

 private:
  QString root_;
  bool failed_ = false;
};

void writeTga(Writer& w) {
  struct Variant {
    const char* name;
    int type, bits, mapBits, alphaBits;
    bool top, right;
    int idLength;
  };
  // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3: mapped, true colour and grey. With
  // four sizes for each row, the 15 rows give 60 files.
  const Variant variants[] = {
      {"mapped_map24", 1, 8, 24, 0, false, false, 0},
      {"mapped_map16", 1, 8, 16, 0, false, false, 0},
      {"mapped_map32_alpha", 1, 8, 32, 8, false, false, 3},
      {"mapped_16bit_index", 1, 16, 24, 0, false, false, 0},
      {"true15", 2, 15, 0, 0, false, false, 0},
      {"true16", 2, 16, 0, 0, true, false, 0},
      {"true24", 2, 24, 0, 0, false, true, 0},
      {"true32_alpha", 2, 32, 0, 8, true, true, 0},
      {"grey8", 3, 8, 0, 0, false, false, 0},
      {"grey16_alpha", 3, 16, 0, 8, false, false, 0},
      {"rle_mapped", 9, 8, 24, 0, false, false, 0},
      {"rle_true16", 10, 16, 0, 0, false, false, 0},
      {"rle_true24", 10, 24, 0, 0, true, true, 0},
      {"rle_true32_alpha", 10, 32, 0, 8, false, false, 0},
      {"rle_grey8", 11, 8, 0, 0, false, false, 0},
  };
  for (const Variant& v : variants) {
    const bool mapped = v.type == 1 || v.type == 9;
    const bool grey = v.type == 3 || v.type == 11;
    // Types without a colour map draw from these 16 colours too, here only as a source of pixel
    // values.
    const Palette palette = makePalette(16, v.alphaBits > 0);
    TgaOptions o;
    o.imageType = v.type;
    o.pixelBits = v.bits;
    o.mapEntryBits = v.mapBits;
    o.alphaBits = v.alphaBits;
    o.topToBottom = v.top;
    o.rightToLeft = v.right;
    o.idLength = v.idLength;
    // Only mapped_map32_alpha has an ID field, so it alone combines skipped ID bytes with a map
    // that does not start at index 0.
    o.mapFirst = v.idLength > 0 ? 2 : 0;
    for (const Size& s : kSizes) {
      const TestPicture p = pictureOf(palette, s.width, s.height, grey);
      // The palette goes to the fixture writer only for mapped types; the others get an empty one
      // because their pixels carry the colours themselves.
      w.write("tga_fuzz", std::string(v.name) + "_" + s.name + ".tga",
              makeTga(p, o, mapped ? palette : Palette{}));
    }
  }
}

void writePcx(Writer& w) {
  struct Variant {
    const char* name;
    int bits, planes, colours, version;
    bool crossing;
    int padding;
  };
  // For the planar and packed rows, colours is 2 to the power of bits * planes: 1 bit in 3 planes
  // gives 8, 4 bits in 1 plane gives 16. The 8-bit palette rows use just 16 of 256 entries, and 0
  // colours marks direct colour.
  const Variant variants[] = {
      {"mono", 1, 1, 2, 5, false, 0},
      {"mono_version3", 1, 1, 2, 3, false, 0},
      {"planar_4_colours", 1, 2, 4, 5, false, 0},
      {"planar_8_colours", 1, 3, 8, 5, false, 0},
      {"ega_16_colours", 1, 4, 16, 5, false, 0},
      {"packed_2bit", 2, 1, 4, 5, false, 0},
      {"packed_4bit", 4, 1, 16, 5, false, 0},
      {"palette_256", 8, 1, 16, 5, false, 0},
      {"palette_runs_cross_rows", 8, 1, 16, 5, true, 0},
      {"rgb", 8, 3, 0, 5, false, 0},
      {"rgb_padded", 8, 3, 0, 5, false, 2},
      {"rgba", 8, 4, 0, 5, false, 0},
  };
  for (const Variant& v : variants) {
    Palette palette = makePalette(v.colours ? v.colours : 16, v.planes == 4);
    // PCX version 3 carries no palette, so its pixels may only be black and white. This must come
    // before pictureOf, which takes the pixel colours from the palette.
    if (v.version == 3) palette = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    PcxOptions o;
    o.bitsPerPlane = v.bits;
    o.planes = v.planes;
    o.version = v.version;
    o.runsCrossRows = v.crossing;
    o.extraPadding = v.padding;
    for (const Size& s : kSizes) {
      const TestPicture p = pictureOf(palette, s.width, s.height);
      w.write("pcx_fuzz", std::string(v.name) + "_" + s.name + ".pcx",
              makePcx(p, o, v.colours ? palette : Palette{}));
    }
  }
}

void writePic(Writer& w) {
  struct Variant {
    const char* name;
    std::vector<PicPacket> packets;
    bool alpha;
  };
  // The first number of a packet picks raw, pure runs or mixed runs (0, 1, 2), the second is a
  // channel mask. 0xE0 is 0x80 + 0x40 + 0x20, the three colours that channel_per_packet splits up;
  // 0x10 adds alpha.
  const Variant variants[] = {
      {"raw_rgb", {{0, 0xE0}}, false},
      {"pure_runs_rgb", {{1, 0xE0}}, false},
      {"mixed_runs_rgb", {{2, 0xE0}}, false},
      {"mixed_rgb_then_alpha", {{2, 0xE0}, {2, 0x10}}, true},
      {"raw_rgba", {{0, 0xF0}}, true},
      {"channel_per_packet", {{1, 0x80}, {0, 0x40}, {2, 0x20}}, false},
  };
  for (const Variant& v : variants) {
    for (const Size& s : kSizes) {
      const TestPicture p = pictureOf(makePalette(16, v.alpha), s.width, s.height);
      w.write("pic_fuzz", std::string(v.name) + "_" + s.name + ".pic", makePic(p, v.packets));
    }
  }
}

void writeBmp(Writer& w) {
  struct Variant {
    const char* name;
    int bits, compression, infoSize, colours;
    bool topDown;
    uint32_t masks[4];
  };
  // Compression 1 is RLE8, 2 is RLE4 and 3 is bit fields, whose masks stand in the order red,
  // green, blue, alpha. A header size of 12 is the OS/2 form. The masks of bit_fields_v4_header
  // put red in bits 8 to 15, away from the usual BGRA places.
  const Variant variants[] = {
      {"palette_1bit", 1, 0, 40, 2, false, {}},
      {"palette_4bit", 4, 0, 40, 16, false, {}},
      {"palette_8bit", 8, 0, 40, 16, false, {}},
      {"rle4", 4, 2, 40, 16, false, {}},
      {"rle8", 8, 1, 40, 16, false, {}},
      {"rgb555", 16, 0, 40, 0, false, {}},
      {"rgb565_bit_fields", 16, 3, 40, 0, false, {0xF800, 0x07E0, 0x001F, 0}},
      {"rgb24", 24, 0, 40, 0, false, {}},
      {"rgb32", 32, 0, 40, 0, false, {}},
      {"bgra32_v5_header", 32, 3, 124, 0, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
      {"bit_fields_v4_header", 32, 3, 108, 0, false, {0xFF00, 0xFF0000, 0xFF000000, 0}},
      {"top_down_24", 24, 0, 40, 0, true, {}},
      {"top_down_8", 8, 0, 40, 16, true, {}},
      {"os2_palette_8bit", 8, 0, 12, 16, false, {}},
      {"os2_rgb24", 24, 0, 12, 0, false, {}},
  };
  for (const Variant& v : variants) {
    const Palette palette = makePalette(v.colours ? v.colours : 16, false);
    BmpOptions o;
    o.bits = v.bits;
    o.compression = v.compression;
    o.infoSize = v.infoSize;
    o.topDown = v.topDown;
    // A built-in array cannot be assigned as a whole, hence the loop; variants without bit fields
    // copy four zeros.
    for (int i = 0; i < 4; ++i) o.masks[i] = v.masks[i];
    for (const Size& s : kSizes) {
      const TestPicture p = pictureOf(palette, s.width, s.height);
      w.write("bmp_fuzz", std::string(v.name) + "_" + s.name + ".bmp",
              makeBmp(p, o, v.colours ? palette : Palette{}));
    }
  }
}

void writePng(Writer& w) {
  struct Variant {
    const char* name;
    PngOptions options;
  };
  // The first two numbers are the PNG colour type and bit depth, then come the interlace and tRNS
  // flags. Small interlaced sizes leave passes empty: 1x1 fills only pass 1, and 1x4 only passes
  // 1, 5 and 7.
  const Variant variants[] = {
      {"grey1", {0, 1}},
      {"grey4", {0, 4}},
      {"grey8", {0, 8}},
      {"grey16", {0, 16}},
      {"rgb8", {2, 8}},
      {"rgb16", {2, 16}},
      {"palette2", {3, 2}},
      {"palette8", {3, 8}},
      {"grey_alpha8", {4, 8}},
      {"rgba8", {6, 8}},
      {"rgba16", {6, 16}},
      {"interlaced_rgb8", {2, 8, true}},
      {"interlaced_palette4", {3, 4, true}},
      {"palette_trns", {3, 8, false, true}},
      {"rgb16_trns", {2, 16, false, true}},
  };
  for (const Variant& v : variants) {
    for (const Size& s : kSizes) {
      // makePng needs this argument, but only the returned bytes matter for a seed, so it is
      // dropped.
      TestPicture expected;
      w.write("png_fuzz", std::string(v.name) + "_" + s.name + ".png",
              makePng(v.options, s.width, s.height, expected));
    }
  }
}

void writeTiff(Writer& w) {
  struct Variant {
    const char* name;
    TiffOptions options;
  };
  // The numbers after the photometric value are bits per sample and samples per pixel. The fax
  // compressions work on two-level pictures only, hence 1 bit and 1 sample.
  const Variant variants[] = {
      {"rgb_uncompressed", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_NONE}},
      {"rgb_lzw", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW}},
      {"rgb_deflate_tiled", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ADOBE_DEFLATE, true}},
      {"rgb_packbits", {PHOTOMETRIC_RGB, 8, 3, COMPRESSION_PACKBITS}},
      {"jpeg_ycbcr", {PHOTOMETRIC_YCBCR, 8, 3, COMPRESSION_JPEG, true, false, true}},
      {"ccitt_g3", {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3}},
      {"ccitt_g4", {PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4}},
      {"palette", {PHOTOMETRIC_PALETTE, 8, 1, COMPRESSION_LZW}},
      {"grey8", {PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE}},
      {"grey16", {PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_NONE}},
      {"rgb16", {PHOTOMETRIC_RGB, 16, 3, COMPRESSION_LZW}},
      {"cmyk", {PHOTOMETRIC_SEPARATED, 8, 4, COMPRESSION_NONE}},
      {"rgba_unassociated", {PHOTOMETRIC_RGB, 8, 4, COMPRESSION_LZW, false, true}},
      {"grey_alpha16_tiled",
       {PHOTOMETRIC_MINISBLACK, 16, 2, COMPRESSION_ADOBE_DEFLATE, true, true}},
  };
  for (const Variant& v : variants) {
    for (const Size& s : kSizes) {
      TestPicture expected;
      w.write("tiff_fuzz", std::string(v.name) + "_" + s.name + ".tif",
              makeTiff(v.options, s.width, s.height, expected));
    }
  }
}

void writeJpeg(Writer& w) {
  using namespace jpeg_fixtures;
  struct Variant {
    const char* name;
    LibjpegOptions options;
  };
  // Quality is fixed at 75, so the variants differ only in sampling, scan type, restart interval
  // and Huffman optimization.
  auto options = [](int h, int v, bool progressive, int restart, bool optimize) {
    LibjpegOptions o;
    o.hSamp = h;
    o.vSamp = v;
    o.progressive = progressive;
    o.restartInterval = restart;
    o.optimize = optimize;
    o.quality = 75;
    return o;
  };
  const Variant variants[] = {
      {"baseline_420", options(2, 2, false, 0, true)},
      {"baseline_422", options(2, 1, false, 0, true)},
      {"baseline_444", options(1, 1, false, 0, false)},
      {"baseline_440", options(1, 2, false, 0, true)},
      {"progressive_420", options(2, 2, true, 0, true)},
      {"restart_markers", options(2, 2, false, 1, true)},
  };
  // Replaces kSizes because 2x2 sampling codes blocks of 16x16 pixels: 7x5 and 9x1 would fit into
  // one. 17x9 needs two across, the second with a single real column; at 1x1 sampling it takes 3
  // by 2 blocks of 8x8.
  const Size sizes[] = {{17, 9, "17x9"}, {1, 1, "1x1"}, {1, 4, "1x4"}};
  for (const Variant& v : variants) {
    for (const Size& s : sizes) {
      w.write("jpeg_fuzz", std::string(v.name) + "_" + s.name + ".jpg",
              libjpegEncode(smoothBitmap(s.width, s.height), v.options));
    }
  }
  const auto baseline = libjpegEncode(smoothBitmap(8, 8), options(2, 2, false, 0, true));
  w.write("jpeg_fuzz", "exif_orientation_6.jpg", withExifOrientation(baseline, 6));
  w.write("jpeg_fuzz", "cmyk_adobe.jpg", cmykJpeg(8, 8, 10, 200, 30, 5));
}

// Exif structures of every layout the cleanup walks, alone (as the
// structure walk sees them) and in a JPEG with an XMP packet beside them.
void writeMetadata(Writer& w) {
  using namespace jpeg_fixtures;
  LibjpegOptions options;
  options.quality = 75;
  const auto jpeg = libjpegEncode(smoothBitmap(8, 8), options);
  // The zero byte that ends the XMP identifier is added as a separate char, since a string built
  // from a literal would stop at it. Orientation appears both as an attribute (6) and as an
  // element (8), so both spellings are in the seed.
  const std::string xmpText = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                              "<x:xmpmeta><rdf:Description tiff:Orientation=\"6\"/>"
                              "<tiff:Orientation>8</tiff:Orientation></x:xmpmeta>";
  const std::vector<uint8_t> xmp(xmpText.begin(), xmpText.end());
  struct Variant {
    const char* name;
    ExifLayout layout;
  };
  // Members a variant does not name keep the defaults of ExifLayout; little_thumbnail_last relies
  // on them for its thumbnail.
  const Variant variants[] = {
      {"little_thumbnail_last", {.bigEndian = false, .orientation = 6}},
      {"big_thumbnail_first", {.bigEndian = true, .orientation = 8, .thumbnailFirst = true}},
      {"little_no_thumbnail", {.bigEndian = false, .orientation = 3, .thumbnail = false}},
  };
  for (const Variant& v : variants) {
    // The bare structure feeds the Exif walk directly, while the JPEG made from it below reaches
    // that data through the segment walk.
    const std::vector<uint8_t> tiff = buildExif(v.layout).tiff;
    w.write("jpeg_metadata_fuzz", std::string(v.name) + ".tiff", tiff);
    w.write("jpeg_metadata_fuzz", std::string(v.name) + ".jpg",
            withApp1(jpeg, {exifPayload(tiff), xmp}));
  }
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when at least one seed could not be written and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  Writer w(QString::fromLocal8Bit(argv[1]));
  writeTga(w);
  writePcx(w);
  writePic(w);
  writeBmp(w);
  writePng(w);
  writeTiff(w);
  writeJpeg(w);
  writeMetadata(w);
  return w.failed() ? 1 : 0;
}
