#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vorlux {

// One marker of a JPEG file and the bytes that belong to it.
struct JpegSegment {
  uint8_t marker = 0;
  size_t start = 0;                  // where its 0xFF lies in the file
  std::span<const uint8_t> payload;  // after the length field; empty for a marker without one
  std::span<const uint8_t> coded;    // after a start of scan, its entropy-coded data
  size_t end = 0;                    // past all of it
};

// Walks the markers of a JPEG file from after its start marker, as decoders
// find them: fill bytes before a marker and stray bytes between segments
// are passed over, and a start of scan takes the entropy-coded data up to
// the next marker that is neither a stuffed zero nor a restart.
class JpegMarkerWalk {
 public:
  explicit JpegMarkerWalk(std::span<const uint8_t> data) : data_(data) {}

  // The next segment, the end-of-image marker being the last; false after
  // it, at the end of the data or at a segment that runs past the end.
  bool next(JpegSegment& segment);

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 2;
  bool done_ = false;
};

constexpr uint8_t kJpegStartOfScan = 0xDA, kJpegEndOfImage = 0xD9;

// Start-of-frame markers: 0xC0..0xCF but for the Huffman-table (C4), the
// reserved (C8) and the arithmetic-conditioning (CC) markers.
constexpr bool isJpegFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
constexpr bool isArithmeticJpegFrame(uint8_t marker) {
  return isJpegFrame(marker) && marker >= 0xC9;
}

// What kind of JPEG a file libjpeg refused as not supported is, from its
// frame header ("12-bit JPEG", "lossless JPEG"...).
std::string unsupportedJpegKind(std::span<const uint8_t> jpeg);

}  // namespace vorlux
