/*
 * Works out the block and MCU grid of a frame from its size and sampling, rounding each division
 * up so that a partly filled block or MCU still counts.
 */
#include "picture_geometry.h"

namespace vorlux::jpeg {
namespace {

int ceilDiv(int64_t a, int64_t b) { return static_cast<int>((a + b - 1) / b); }

}  // namespace

PictureGeometry PictureGeometry::make(int width, int height, bool grayscale, int lumaHSamp,
                                      int lumaVSamp) {
  PictureGeometry g;
  g.width = width;
  g.height = height;
  g.components = grayscale ? 1 : 3;
  // A single component is always coded as 1x1, whatever the sampling asked.
  g.maxHSamp = grayscale ? 1 : lumaHSamp;
  g.maxVSamp = grayscale ? 1 : lumaVSamp;
  g.mcusAcross = ceilDiv(width, 8 * g.maxHSamp);
  g.mcuRows = ceilDiv(height, 8 * g.maxVSamp);
  for (int c = 0; c < g.components; ++c) {
    ComponentGeometry& cg = g.component[c];
    cg.hSamp = c == 0 ? g.maxHSamp : 1;
    cg.vSamp = c == 0 ? g.maxVSamp : 1;
    cg.width = ceilDiv(int64_t(width) * cg.hSamp, g.maxHSamp);
    cg.height = ceilDiv(int64_t(height) * cg.vSamp, g.maxVSamp);
    cg.blocksAcross = ceilDiv(cg.width, 8);
    cg.blocksDown = ceilDiv(cg.height, 8);
    // With a height of 17 and lumaVSamp 2, mcuRows is 2, luma's blocksDown is 3 and its padded
    // count 4; chroma's 9 rows fill 2 blocks and need no padding.
    cg.paddedBlocksDown = g.mcuRows * cg.vSamp;
  }
  return g;
}

}  // namespace vorlux::jpeg
