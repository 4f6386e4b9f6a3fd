#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture_geometry.h"

namespace vorlux::jpeg {

// The quantised 8x8 blocks of every component, natural order, rows of blocks
// laid out one after another. Memory is kept across pictures of equal or
// smaller size.
class CoefficientStore {
 public:
  void reshape(const PictureGeometry& geometry);

  int16_t* block(int component, int blockRow, int blockColumn) {
    return blocks_[component].data() +
           (size_t(blockRow) * size_t(across_[component]) + size_t(blockColumn)) * 64;
  }
  const int16_t* block(int component, int blockRow, int blockColumn) const {
    return const_cast<CoefficientStore*>(this)->block(component, blockRow, blockColumn);
  }

  // Pointers to each row of blocks, padded to whole MCU rows (the padding
  // rows repeat the last row; the codec never reads them).
  int16_t* const* rows(int component) const { return rows_[component].data(); }

 private:
  std::vector<int16_t> blocks_[3];
  std::vector<int16_t*> rows_[3];
  int across_[3] = {};
};

}  // namespace vorlux::jpeg
