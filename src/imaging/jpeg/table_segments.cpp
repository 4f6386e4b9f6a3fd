/*
 * Copies the file segment by segment into a new buffer, appending a table segment's payload to the
 * one before when both are of the same kind, and swaps the result in only on reaching the end
 * marker.
 */
#include "table_segments.h"

#include <cstddef>

#include "jpeg_markers.h"

namespace vorlux::jpeg {
namespace {

constexpr uint8_t kDqt = 0xDB, kDht = 0xC4;

bool isTableSegment(uint8_t marker) { return marker == kDqt || marker == kDht; }

}  // namespace

void mergeTableSegments(std::vector<uint8_t>& jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.reserve(jpeg.size());
  const auto copy = [&](size_t from, size_t to) {
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(from), jpeg.begin() + std::ptrdiff_t(to));
  };
  size_t open = 0;  // where the table segment that may take more starts in `out`; 0: none
  size_t copied = 2;
  JpegMarkerWalk walk(jpeg);
  JpegSegment segment;
  while (walk.next(segment)) {
    if (segment.start != copied) {  // fill or stray bytes, kept as they are
      copy(copied, segment.start);
      open = 0;
    }
    copied = segment.end;
    if (isTableSegment(segment.marker) && open && out[open + 1] == segment.marker) {
      // The length counts its own two bytes: 67 for one 65-byte table becomes 132 with a second,
      // stored as 0x00 0x84.
      const size_t merged = (size_t(out[open + 2]) << 8 | out[open + 3]) + segment.payload.size();
      if (merged <= 0xFFFF) {
        out.insert(out.end(), segment.payload.begin(), segment.payload.end());
        out[open + 2] = uint8_t(merged >> 8);
        out[open + 3] = uint8_t(merged);
        continue;
      }
    }
    // A table segment that would overflow the two-byte length starts a new run here.
    open = isTableSegment(segment.marker) ? out.size() : 0;
    copy(segment.start, segment.end);
    if (segment.marker == kJpegEndOfImage) {
      jpeg.swap(out);
      return;
    }
  }
}

}  // namespace vorlux::jpeg
