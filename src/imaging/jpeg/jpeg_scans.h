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
  int64_t blockVisits = 0;      // the blocks of each scan's components, over all scans
};

// Walks the file from its start marker to the end marker or the end of the
// data; a segment running past the end stops the walk. blockVisits needs the
// frame, whose header `frame` has read; it stays 0 without.
JpegScans surveyJpegScans(std::span<const uint8_t> data,
                          const jpeg_decompress_struct* frame = nullptr);

// The most scans a progressive file of `fileBytes` may carry. Each scan is a
// pass over all the blocks of its components, so a few bytes per scan can
// keep a decoder busy for minutes: beyond a floor far above what any encoder
// writes (about a dozen per component), each scan must bring its own
// kilobyte of file.
inline int64_t scanLimit(int64_t fileBytes) { return 100 + fileBytes / 1024; }

// The most block visits the scans of a file of `fileBytes` over `blocks`
// blocks may take. A visit costs 15 to 30 ns whatever the data (arithmetic
// coding spends a fraction of a bit on a block with nothing in it), so a
// small file claiming a huge picture could run for a minute within the scan
// count. Allowed: 16 million visits to any picture (a quarter of a second),
// three passes over all its blocks, and 8 visits for every byte of the file.
// cjpeg's progressive scripts take 4 to 5.3 passes; a real picture's file,
// which spends a bit per block on the DC levels alone, pays for the rest many
// times over. A file under 1 MB so takes at most about 1.5 s besides the pass
// that makes the pixels.
inline int64_t blockVisitLimit(int64_t blocks, int64_t fileBytes) {
  return 16'000'000 + 3 * blocks + 8 * fileBytes;
}

// The scans of `data`, whose header `c` has read, judged before any of them
// is decoded: TooManyScans over scanLimit; Damaged when Huffman-coded data
// falls short of a bit per block, the least it spends on each block's DC
// difference, or a scan has no data at all (such files decode as a grey
// picture of whatever size the header claims; arithmetic coding may spend
// less); TooManyScans over blockVisitLimit; Ok otherwise.
Status judgeJpegScans(std::span<const uint8_t> data, const jpeg_decompress_struct& c);

}  // namespace vorlux
