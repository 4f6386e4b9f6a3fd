#pragma once
#include <cstdint>
#include <vector>

#include "coefficient_store.h"
#include "imaging/status.h"
#include "jpeg_file_writer.h"

namespace vorlux::jpeg {

// Writes the stored coefficients of `frame` (whose codes it counts itself;
// any given are ignored) as the smaller of the baseline file and the
// encoder's progressive script, both with optimal Huffman codes, on up to
// `threads` threads (0: the process's share). `progressive` tells which won.
Status writeSmallestFile(const CoefficientStore& store, FrameDescription frame,
                         std::vector<uint8_t>& out, bool* progressive = nullptr, int threads = 0);

}  // namespace vorlux::jpeg
