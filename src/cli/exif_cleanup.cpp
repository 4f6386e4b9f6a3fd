#include "cli/exif_cleanup.h"

#include <algorithm>
#include <set>

#include "imaging/decoders/exif_orientation.h"

namespace vorlux::cli {
namespace {

constexpr uint16_t kThumbnailOffsetTag = 0x0201;
constexpr uint16_t kSubDirectoryTags[] = {0x8769, 0x8825, 0xA005};  // Exif, GPS, interoperability
constexpr int kMaxDepth = 4;

// Bounds-checked access to a TIFF structure in either byte order.
class Tiff {
 public:
  explicit Tiff(std::vector<uint8_t>& bytes) : b_(bytes) {}
  bool readHeader() {
    if (b_.size() < 8) return false;
    if (b_[0] == 'I' && b_[1] == 'I')
      little_ = true;
    else if (b_[0] == 'M' && b_[1] == 'M')
      little_ = false;
    else
      return false;
    return u16(2) == 42;
  }
  size_t size() const { return b_.size(); }
  bool fits(uint64_t offset, uint64_t length) const {
    return offset <= b_.size() && length <= b_.size() - offset;
  }
  uint32_t u16(size_t at) const {
    return little_ ? uint32_t(b_[at] | b_[at + 1] << 8) : uint32_t(b_[at] << 8 | b_[at + 1]);
  }
  uint32_t u32(size_t at) const {
    return little_ ? uint32_t(b_[at]) | uint32_t(b_[at + 1]) << 8 | uint32_t(b_[at + 2]) << 16 |
                         uint32_t(b_[at + 3]) << 24
                   : uint32_t(b_[at]) << 24 | uint32_t(b_[at + 1]) << 16 |
                         uint32_t(b_[at + 2]) << 8 | uint32_t(b_[at + 3]);
  }
  void put32(size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b_[at + (little_ ? i : 3 - i)] = uint8_t(v >> (8 * i));
  }

 private:
  std::vector<uint8_t>& b_;
  bool little_ = true;
};

uint64_t typeSize(uint32_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

struct Entry {
  uint32_t tag, type, count;
  size_t at;  // of the entry
  uint64_t bytes() const { return typeSize(type) * count; }
};

// The entries of the directory at `offset`; false when it does not fit.
bool readDirectory(const Tiff& t, uint32_t offset, std::vector<Entry>& entries, size_t& nextAt) {
  if (!t.fits(offset, 2)) return false;
  const uint32_t n = t.u16(offset);
  if (!t.fits(offset, 2 + 12ull * n + 4)) return false;
  entries.clear();
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = offset + 2 + 12 * size_t(i);
    entries.push_back({t.u16(at), t.u16(at + 2), t.u32(at + 4), at});
  }
  nextAt = offset + 2 + 12 * size_t(n);
  return true;
}

// Widens `end` to cover the directory at `offset`, its values stored apart
// and the directories it links to.
bool measure(const Tiff& t, uint32_t offset, int depth, std::set<uint32_t>& seen, uint64_t& end) {
  if (depth > kMaxDepth || !seen.insert(offset).second) return false;
  std::vector<Entry> entries;
  size_t nextAt = 0;
  if (!readDirectory(t, offset, entries, nextAt)) return false;
  end = std::max<uint64_t>(end, nextAt + 4);
  for (const Entry& e : entries) {
    // Values out of bounds are ignored: there is nothing of them to keep.
    if (e.bytes() > 4 && t.fits(t.u32(e.at + 8), e.bytes()))
      end = std::max<uint64_t>(end, t.u32(e.at + 8) + e.bytes());
    const bool subDirectory = std::find(std::begin(kSubDirectoryTags), std::end(kSubDirectoryTags),
                                        e.tag) != std::end(kSubDirectoryTags);
    if (subDirectory && e.count == 1 && typeSize(e.type) == 4 &&
        !measure(t, t.u32(e.at + 8), depth + 1, seen, end))
      return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> withoutThumbnail(std::span<const uint8_t> tiff, bool upright) {
  std::vector<uint8_t> bytes(tiff.begin(), tiff.end());
  Tiff t(bytes);
  if (!t.readHeader()) return std::nullopt;
  const uint32_t first = t.u32(4);
  std::vector<Entry> entries;
  size_t nextAt = 0;
  if (!readDirectory(t, first, entries, nextAt)) return std::nullopt;
  // Reset as the decoder reads it, so what it turned is not turned again.
  if (upright) resetTiffOrientation(bytes);

  std::set<uint32_t> seen;
  uint64_t end = 8;
  if (!measure(t, first, 0, seen, end)) return std::nullopt;

  const uint32_t thumbnailDirectory = t.u32(nextAt);
  t.put32(nextAt, 0);
  if (thumbnailDirectory == 0 || seen.contains(thumbnailDirectory)) return bytes;
  // Cut the thumbnail's directory, its values and its picture when all of
  // them lie after the rest; otherwise they stay as unreferenced bytes.
  uint64_t start = thumbnailDirectory;
  if (readDirectory(t, thumbnailDirectory, entries, nextAt)) {
    for (const Entry& e : entries) {
      if (e.bytes() > 4) start = std::min<uint64_t>(start, t.u32(e.at + 8));
      if (e.tag == kThumbnailOffsetTag && e.count == 1 && typeSize(e.type) == 4)
        start = std::min<uint64_t>(start, t.u32(e.at + 8));
    }
  }
  if (start >= end && start < bytes.size()) bytes.resize(size_t(start));
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> uprightExifWithoutThumbnail(std::span<const uint8_t> tiff) {
  return withoutThumbnail(tiff, true);
}

std::optional<std::vector<uint8_t>> exifWithoutThumbnail(std::span<const uint8_t> tiff) {
  return withoutThumbnail(tiff, false);
}

}  // namespace vorlux::cli
