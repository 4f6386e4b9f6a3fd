#pragma once
#include <cstdint>
#include <vector>

#include "test_picture.h"

// PNG and TIFF variants written with libpng and libtiff, together with the
// picture each should decode to.

struct PngOptions {
  int colourType;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  int depth;
  bool interlaced = false;
  bool transparency = false;                // a tRNS chunk
  std::vector<uint8_t> colourProfile = {};  // an iCCP chunk when not empty
};
std::vector<uint8_t> makePng(const PngOptions& o, int width, int height, TestPicture& expected);

struct TiffOptions {
  uint16_t photometric;  // PHOTOMETRIC_*
  uint16_t bits = 8;
  uint16_t samples = 3;
  uint16_t compression = 1;  // COMPRESSION_*
  bool tiled = false;
  bool alpha = false;                       // last sample is unassociated alpha
  bool solidBlocks = false;                 // 16x16 blocks of one colour, for lossy compression
  std::vector<uint8_t> colourProfile = {};  // the ICC profile tag when not empty
  uint16_t orientation = 1;                 // the tag (ORIENTATION_*), the samples stored as always
  bool separatePlanes = false;              // each sample in a plane of its own
};
std::vector<uint8_t> makeTiff(const TiffOptions& o, int width, int height, TestPicture& expected);
