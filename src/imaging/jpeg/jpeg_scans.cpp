/*
 * Measures what decoding a JPEG's scans would cost, from its markers and the frame's block counts,
 * and turns that into a verdict. The survey gathers totals in one walk; the judgement compares
 * them with limits that grow with the file and the picture.
 */
#include "jpeg_scans.h"

#include <algorithm>

#include "jpeg_markers.h"

namespace vorlux {
namespace {

// The blocks of the frame's components that a scan header (Ns, then Ns
// component selectors and table choices) names.
int64_t blocksOfScan(std::span<const uint8_t> header, const jpeg_decompress_struct& frame) {
  if (header.empty()) return 0;
  // The count byte is held to the pairs the header has room for: a count of 4 in a 5-byte header
  // reads 2.
  const size_t named = std::min<size_t>(header[0], (header.size() - 1) / 2);
  int64_t blocks = 0;
  for (size_t k = 0; k < named; ++k)
    for (int i = 0; i < frame.num_components; ++i)
      if (frame.comp_info[i].component_id == header[1 + 2 * k])
        blocks += int64_t(frame.comp_info[i].width_in_blocks) * frame.comp_info[i].height_in_blocks;
  return blocks;
}

int64_t blocksOf(const jpeg_decompress_struct& c) {
  int64_t blocks = 0;
  for (int i = 0; i < c.num_components; ++i)
    blocks += int64_t(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks;
  return blocks;
}

}  // namespace

JpegScans surveyJpegScans(std::span<const uint8_t> data, const jpeg_decompress_struct* frame) {
  JpegScans scans;
  JpegMarkerWalk walk(data);
  JpegSegment segment;
  while (walk.next(segment)) {
    if (segment.marker != kJpegStartOfScan) continue;
    ++scans.count;
    if (frame) scans.blockVisits += blocksOfScan(segment.payload, *frame);
    if (segment.coded.empty()) scans.anyWithoutData = true;
    scans.codedBytes += int64_t(segment.coded.size());
  }
  return scans;
}

Status judgeJpegScans(std::span<const uint8_t> data, const jpeg_decompress_struct& c) {
  const JpegScans scans = surveyJpegScans(data, &c);
  const int64_t fileBytes = int64_t(data.size());
  if (scans.count > scanLimit(fileBytes)) return Status::TooManyScans;
  const int64_t blocks = blocksOf(c);
  // 1,000,000 blocks need at least 125,000 coded bytes over all scans together.
  if (!c.arith_code && (scans.anyWithoutData || scans.codedBytes * 8 < blocks))
    return Status::Damaged;
  // A 125,000-byte file over 1,000,000 blocks may take 16 + 3 + 1 = 20 million visits, or 20 full
  // passes.
  return scans.blockVisits > blockVisitLimit(blocks, fileBytes) ? Status::TooManyScans : Status::Ok;
}

}  // namespace vorlux
