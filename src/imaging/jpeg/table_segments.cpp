#include "table_segments.h"

#include <cstddef>

namespace vorlux::jpeg {
namespace {

constexpr uint8_t kDqt = 0xDB, kDht = 0xC4, kSos = 0xDA, kEoi = 0xD9;

bool isTableSegment(uint8_t marker) { return marker == kDqt || marker == kDht; }

}  // namespace

void mergeTableSegments(std::vector<uint8_t>& jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.reserve(jpeg.size());
  size_t open = 0;  // where the table segment that may take more starts in `out`; 0: none
  size_t pos = 2;
  while (pos + 2 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) return;
    const uint8_t marker = jpeg[pos + 1];
    if (marker == kEoi) {
      out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(pos),
                 jpeg.begin() + std::ptrdiff_t(pos) + 2);
      jpeg.swap(out);
      return;
    }
    if (pos + 4 > jpeg.size()) return;
    const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    if (length < 2 || pos + 2 + length > jpeg.size()) return;
    size_t end = pos + 2 + length;
    if (isTableSegment(marker) && open && out[open + 1] == marker) {
      const size_t merged = (size_t(out[open + 2]) << 8 | out[open + 3]) + length - 2;
      if (merged <= 0xFFFF) {
        out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(pos) + 4,
                   jpeg.begin() + std::ptrdiff_t(end));
        out[open + 2] = uint8_t(merged >> 8);
        out[open + 3] = uint8_t(merged);
        pos = end;
        continue;
      }
    }
    open = isTableSegment(marker) ? out.size() : 0;
    if (marker == kSos) {
      // The entropy-coded data runs to the next marker that is no stuffed
      // zero and no restart.
      while (end + 1 < jpeg.size() &&
             !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0))
        ++end;
    }
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(pos), jpeg.begin() + std::ptrdiff_t(end));
    pos = end;
  }
}

}  // namespace vorlux::jpeg
