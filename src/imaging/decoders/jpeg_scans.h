#pragma once
#include <cstdint>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on
#include <span>

#include "imaging/status.h"

namespace vorlux {

// The scans of a JPEG file, counted by walking its markers without decoding.
struct JpegScans {
  int64_t count = 0;
  int64_t codedBytes = 0;       // of all scans' entropy-coded data
  bool anyWithoutData = false;  // a scan followed straight by the next marker
};

// Walks the file from its start marker to the end marker or the end of the
// data; a segment running past the end stops the walk.
JpegScans surveyJpegScans(std::span<const uint8_t> data);

// The most scans a progressive file of `fileBytes` may carry. Each scan is a
// pass over all the blocks of its components, so a few bytes per scan can
// keep a decoder busy for minutes: beyond a floor far above what any encoder
// writes (about a dozen per component), each scan must bring its own
// kilobyte of file.
inline int64_t scanLimit(int64_t fileBytes) { return 100 + fileBytes / 1024; }

// The scans of `data`, whose header `c` has read, judged before any of them
// is decoded: TooManyScans over scanLimit; Damaged when Huffman-coded data
// falls short of a bit per block, the least it spends on each block's DC
// difference, or a scan has no data at all (such files decode as a grey
// picture of whatever size the header claims; arithmetic coding may spend
// less); Ok otherwise.
Status judgeJpegScans(std::span<const uint8_t> data, const jpeg_decompress_struct& c);

}  // namespace vorlux
