#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

// Small pictures and JPEG files made inside the tests.
namespace jpeg_fixtures {

// A smooth colour picture (gradients plus a soft diagonal), easy to compress.
vorlux::Bitmap smoothBitmap(int width, int height);
// Pixels of a uniform colour.
vorlux::Bitmap solidBitmap(int width, int height, uint8_t b, uint8_t g, uint8_t r);
// Mean absolute difference per channel of two bitmaps of the same size.
double meanError(const vorlux::Bitmap& a, const vorlux::Bitmap& b);

// What a JPEG's header says about it.
struct JpegFacts {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  int hSamp = 0, vSamp = 0;  // of the first component
  int chromaHSamp = 0, chromaVSamp = 0;
  bool progressive = false;
  int lumaQuant0 = 0, chromaQuant0 = 0;  // first (DC) entry of tables 0 and 1
};
JpegFacts readFacts(const std::vector<uint8_t>& jpeg);

// Written by libjpeg directly, for variants our encoder does not make.
struct LibjpegOptions {
  int quality = 90;
  bool progressive = false;
  int restartInterval = 0;  // in MCUs; 0 = none
  bool optimize = true;
  int hSamp = 2, vSamp = 2;
};
std::vector<uint8_t> libjpegEncode(const vorlux::Bitmap& bitmap, const LibjpegOptions& options);
// A CMYK picture of one colour, with the Adobe marker (inverted values) that
// libjpeg writes for CMYK.
std::vector<uint8_t> cmykJpeg(int width, int height, uint8_t c, uint8_t m, uint8_t y, uint8_t k);

// `jpeg` with an APP1 Exif segment carrying `orientation` right after SOI.
std::vector<uint8_t> withExifOrientation(const std::vector<uint8_t>& jpeg, int orientation);
// `jpeg` with the frame header's size replaced.
std::vector<uint8_t> withFrameSize(const std::vector<uint8_t>& jpeg, int width, int height);

// A grey JPEG written byte by byte, as a hostile file would be: one
// quantisation table, a frame of the given size, one-code Huffman tables (DC
// difference 0, end of block) and `scans` scans, each followed by
// `codedBytes` zero bytes of coded data. A progressive file's first scan
// codes the DC levels, the others the AC ones over and over. Arithmetic
// coding (0xCA) reads the same scans and needs no tables.
inline constexpr uint8_t kBaseline = 0xC0, kProgressive = 0xC2, kArithmeticProgressive = 0xCA;
std::vector<uint8_t> handMadeJpeg(int width, int height, uint8_t frameMarker, int scans,
                                  int codedBytes);

std::vector<uint8_t> readFile(const QString& path);
bool writeFile(const QString& path, const std::vector<uint8_t>& bytes);

}  // namespace jpeg_fixtures
