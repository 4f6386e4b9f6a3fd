#pragma once
#include <cstdint>
#include <vector>

#include "test_picture.h"

// Hand-built files of the formats whose decoders are our own, and of BMP
// variants, written from a TestPicture. Indexed formats take the colours of
// the picture from `palette` (every pixel colour must be in it).

using Palette = std::vector<Rgba>;
Palette testPalette(int colours);

struct TgaOptions {
  int imageType = 2;  // 1, 2, 3, 9, 10, 11
  int pixelBits = 24;
  int mapEntryBits = 24;  // for colour-mapped types
  int mapFirst = 0;
  int alphaBits = 0;
  bool topToBottom = false;
  bool rightToLeft = false;
  int idLength = 0;
};
std::vector<uint8_t> makeTga(const TestPicture& p, const TgaOptions& o,
                             const Palette& palette = {});

struct PcxOptions {
  int bitsPerPlane = 8;
  int planes = 3;
  int version = 5;
  bool runsCrossRows = false;
  int extraPadding = 0;  // bytes added to each plane's row
};
std::vector<uint8_t> makePcx(const TestPicture& p, const PcxOptions& o,
                             const Palette& palette = {});

struct PicPacket {
  int encoding;      // 0 raw, 1 pure runs, 2 mixed runs
  uint8_t channels;  // 0x80 R, 0x40 G, 0x20 B, 0x10 A
};
std::vector<uint8_t> makePic(const TestPicture& p, const std::vector<PicPacket>& packets);

struct BmpOptions {
  int infoSize = 40;  // 12 (OS/2), 40, 108, 124
  int bits = 24;
  int compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown = false;
  uint32_t masks[4] = {0, 0, 0, 0};  // R, G, B, A for bit fields
};
std::vector<uint8_t> makeBmp(const TestPicture& p, const BmpOptions& o,
                             const Palette& palette = {});
