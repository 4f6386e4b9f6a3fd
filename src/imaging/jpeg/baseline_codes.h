#pragma once
#include <span>

#include "coefficient_store.h"
#include "huffman_code_lengths.h"
#include "jpeg_file_writer.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// The optimal Huffman codes of the one-scan file of `store`, libjpeg's own
// choice: DC differences counted in scan order, with the dummy blocks that
// fill partial MCUs (DC repeated, no AC), and the stored blocks' AC symbols.
BaselineCodes countBaselineCodes(const CoefficientStore& store, const PictureGeometry& geometry);

// The same in parts, so components can be counted on different threads: the
// DC difference categories of one component, in the order the one-scan file
// codes them, and how many dummy blocks it has.
struct ComponentDcCounts {
  SymbolCounts categories{};
  uint64_t dummyBlocks = 0;
};
// `dcLevels` holds the component's DC levels, [row * blocksAcross + column].
ComponentDcCounts countComponentDc(std::span<const int16_t> dcLevels,
                                   const PictureGeometry& geometry, int component);
BaselineCodes baselineCodesFrom(const PictureGeometry& geometry, const ComponentDcCounts (&dc)[3],
                                const SymbolCounts (&acCounts)[2]);

}  // namespace vorlux::jpeg
