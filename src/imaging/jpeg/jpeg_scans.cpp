#include "jpeg_scans.h"

#include <algorithm>
#include <cstring>

namespace vorlux {
namespace {

bool isRestart(uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

// The position of the first marker at or after `from` in entropy-coded data:
// a 0xFF followed by neither a stuffed zero nor a restart marker.
size_t nextMarker(std::span<const uint8_t> data, size_t from) {
  size_t at = from;
  while (at < data.size()) {
    const void* ff = std::memchr(data.data() + at, 0xFF, data.size() - at);
    if (!ff) return data.size();
    at = size_t(static_cast<const uint8_t*>(ff) - data.data());
    if (at + 1 >= data.size()) return data.size();
    const uint8_t next = data[at + 1];
    if (next != 0x00 && next != 0xFF && !isRestart(next)) return at;
    at += next == 0xFF ? 1 : 2;
  }
  return data.size();
}

// The blocks of the frame's components that a scan header (Ns, then Ns
// component selectors and table choices) names.
int64_t blocksOfScan(std::span<const uint8_t> header, const jpeg_decompress_struct& frame) {
  if (header.empty()) return 0;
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
  size_t at = 2;  // after the start marker
  while (at + 1 < data.size()) {
    if (data[at] != 0xFF) {
      at = nextMarker(data, at);
      continue;
    }
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9) break;                                    // end of image
    if (marker == 0x01 || isRestart(marker) || marker == 0x00) {  // no length field
      at += 2;
      continue;
    }
    if (at + 4 > data.size()) break;
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > data.size()) break;
    if (marker == 0xDA && frame)
      scans.blockVisits += blocksOfScan(data.subspan(at + 4, length - 2), *frame);
    at += 2 + length;
    if (marker == 0xDA) {
      ++scans.count;
      const size_t end = nextMarker(data, at);
      if (end == at) scans.anyWithoutData = true;
      scans.codedBytes += int64_t(end - at);
      at = end;
    }
  }
  return scans;
}

Status judgeJpegScans(std::span<const uint8_t> data, const jpeg_decompress_struct& c) {
  const JpegScans scans = surveyJpegScans(data, &c);
  const int64_t fileBytes = int64_t(data.size());
  if (scans.count > scanLimit(fileBytes)) return Status::TooManyScans;
  const int64_t blocks = blocksOf(c);
  if (!c.arith_code && (scans.anyWithoutData || scans.codedBytes * 8 < blocks))
    return Status::Damaged;
  return scans.blockVisits > blockVisitLimit(blocks, fileBytes) ? Status::TooManyScans : Status::Ok;
}

}  // namespace vorlux
