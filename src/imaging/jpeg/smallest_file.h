#pragma once
#include <cstdint>
#include <vector>

#include "coefficient_store.h"
#include "imaging/status.h"
#include "jpeg_file_writer.h"

namespace vorlux {
class ImagingContext;
}

namespace vorlux::jpeg {

// Writes the stored coefficients of `frame` (whose codes it counts itself;
// any given are ignored) as the smaller of the baseline file and the
// progressive scripts searched for these coefficients (scan_search.h), all
// with optimal Huffman codes, made side by side on `context`'s threads.
// `progressive` tells which won.
// Throws std::bad_alloc.
Status writeSmallestFile(const ImagingContext& context, const CoefficientStore& store,
                         FrameDescription frame, std::vector<uint8_t>& out,
                         bool* progressive = nullptr);

}  // namespace vorlux::jpeg
