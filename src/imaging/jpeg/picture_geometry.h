#pragma once
#include <cstdint>

namespace vorlux::jpeg {

// Sampling of one component: how many samples per MCU it has each way and
// the size of its block grid, as libjpeg computes them for the frame header.
struct ComponentGeometry {
  int hSamp = 1;
  int vSamp = 1;
  int width = 0;             // samples across (rounded up)
  int height = 0;            // samples down (rounded up)
  int blocksAcross = 0;      // width in 8x8 blocks
  int blocksDown = 0;        // height in 8x8 blocks
  int paddedBlocksDown = 0;  // rounded up to whole MCU rows
};

// Geometry of a frame: one luminance component (with the picture's sampling)
// and, unless grey, two chrominance components at 1x1.
struct PictureGeometry {
  int width = 0;
  int height = 0;
  int components = 0;
  int maxHSamp = 1;
  int maxVSamp = 1;
  int mcusAcross = 0;  // interleaved MCUs per row
  int mcuRows = 0;     // interleaved MCU rows
  ComponentGeometry component[3];

  static PictureGeometry make(int width, int height, bool grayscale, int lumaHSamp, int lumaVSamp);
};

}  // namespace vorlux::jpeg
