/*
 * Sizes each component's block buffer first and then points its rows into it, since block() needs
 * both the buffer's address and the row width.
 */
#include "coefficient_store.h"

#include <algorithm>

namespace vorlux::jpeg {

void CoefficientStore::reshape(const PictureGeometry& geometry) {
  for (int c = 0; c < 3; ++c) {
    if (c >= geometry.components) {
      rows_[c].clear();
      across_[c] = 0;
      continue;
    }
    const ComponentGeometry& cg = geometry.component[c];
    across_[c] = cg.blocksAcross;
    blocks_[c].reserve(size_t(cg.blocksAcross) * size_t(cg.blocksDown) * 64 * sizeof(int16_t));
    rows_[c].resize(size_t(cg.paddedBlocksDown));
    // With blocksDown 5 and paddedBlocksDown 6, row 5 points at row 4's blocks.
    for (int r = 0; r < cg.paddedBlocksDown; ++r)
      rows_[c][size_t(r)] = block(c, std::min(r, cg.blocksDown - 1), 0);
  }
}

}  // namespace vorlux::jpeg
