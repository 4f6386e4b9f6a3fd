#pragma once
#include <cstdint>
#include <vector>

namespace vorlux::jpeg {

// Rewrites a JPEG file as libjpeg writes it (one segment per quantisation or
// Huffman table) with each run of table segments of one kind that follow
// one another as a single segment, which holds them all: four bytes fewer
// for every table after the first, the same file to any decoder. Leaves a
// file it cannot follow to the end as it is.
void mergeTableSegments(std::vector<uint8_t>& jpeg);

}  // namespace vorlux::jpeg
