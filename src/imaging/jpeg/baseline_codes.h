#pragma once
#include "coefficient_store.h"
#include "huffman_code_lengths.h"
#include "jpeg_file_writer.h"
#include "picture_geometry.h"

namespace vorlux::jpeg {

// The optimal Huffman codes of the one-scan file of `store`, libjpeg's own
// choice: DC differences counted here in scan order, with the dummy blocks
// that fill partial MCUs (DC repeated, no AC), and `acCounts` those of the
// stored blocks, luma (0) and chroma (1).
BaselineCodes countBaselineCodes(const CoefficientStore& store, const PictureGeometry& geometry,
                                 const SymbolCounts (&acCounts)[2]);

}  // namespace vorlux::jpeg
