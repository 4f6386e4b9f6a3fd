/*
 * Finds the segments of a JPEG by their markers and length fields, decoding nothing. Each call of
 * the walk resumes where the last segment ended and hands out views into the caller's bytes, so
 * those must outlive the segments. The kind of an unsupported file is then told from the first
 * frame header the walk meets.
 */
#include "jpeg_markers.h"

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
    // A second 0xFF may itself begin the marker, so only one byte is passed. In FF 00 FF D9 the
    // stuffed pair is passed whole and position 2 is returned.
    at += next == 0xFF ? 1 : 2;
  }
  return data.size();
}

}  // namespace

bool JpegMarkerWalk::next(JpegSegment& segment) {
  while (!done_ && at_ + 1 < data_.size()) {
    if (data_[at_] != 0xFF) {
      at_ = nextMarker(data_, at_);
      continue;
    }
    const uint8_t marker = data_[at_ + 1];
    if (marker == 0xFF) {  // fill byte
      ++at_;
      continue;
    }
    segment = JpegSegment{};
    segment.marker = marker;
    segment.start = at_;
    if (marker == kJpegEndOfImage || marker == 0x01 || marker == 0x00 || isRestart(marker)) {
      done_ = marker == kJpegEndOfImage;  // the others have no length field
      at_ += 2;
      segment.end = at_;
      return true;
    }
    if (at_ + 4 > data_.size()) break;
    const size_t length = size_t(data_[at_ + 2]) << 8 | data_[at_ + 3];
    // The length counts its own two bytes: 00 04 means a payload of 2 and a step of 6 from the
    // 0xFF. Below 2, the subtraction that follows would wrap round.
    if (length < 2 || at_ + 2 + length > data_.size()) break;
    segment.payload = data_.subspan(at_ + 4, length - 2);
    at_ += 2 + length;
    if (marker == kJpegStartOfScan) {
      const size_t end = nextMarker(data_, at_);
      segment.coded = data_.subspan(at_, end - at_);
      at_ = end;
    }
    segment.end = at_;
    return true;
  }
  done_ = true;
  return false;
}

std::string unsupportedJpegKind(std::span<const uint8_t> jpeg) {
  JpegMarkerWalk walk(jpeg);
  JpegSegment segment;
  while (walk.next(segment)) {
    const uint8_t marker = segment.marker;
    const std::span<const uint8_t> frame = segment.payload;
    if (!isJpegFrame(marker) || frame.size() < 6) continue;
    // True of C3, C7, CB and CF. Tested before the hierarchical range, so C7 and CF are named
    // lossless.
    if ((marker & 3) == 3) return "lossless JPEG";
    if (marker >= 0xC5 && marker != 0xC9 && marker != 0xCA && marker != 0xCB)
      return "hierarchical JPEG";
    if (frame[0] != 8) return std::to_string(frame[0]) + "-bit JPEG";
    return "JPEG with " + std::to_string(frame[5]) + " colour components";
  }
  return "JPEG";
}

}  // namespace vorlux
