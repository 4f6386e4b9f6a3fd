#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/memory/huge_pages.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// The quantised 8x8 blocks of every component, natural order, rows of blocks
// laid out one after another. Memory (on huge pages, not initialised: the
// encoder writes every block before reading it) is kept across pictures of
// equal or smaller size.
class CoefficientStore {
 public:
  // Throws std::bad_alloc.
  void reshape(const PictureGeometry& geometry);

  int16_t* block(int component, int blockRow, int blockColumn) {
    return reinterpret_cast<int16_t*>(blocks_[component].data()) +
           (size_t(blockRow) * size_t(across_[component]) + size_t(blockColumn)) * 64;
  }
  const int16_t* block(int component, int blockRow, int blockColumn) const {
    return const_cast<CoefficientStore*>(this)->block(component, blockRow, blockColumn);
  }

  // Pointers to each row of blocks, padded to whole MCU rows (the padding
  // rows repeat the last row; the codec never reads them).
  int16_t* const* rows(int component) const { return rows_[component].data(); }

 private:
  LargeBuffer blocks_[3];
  std::vector<int16_t*> rows_[3];
  int across_[3] = {};
};

}  // namespace vorlux::jpeg
