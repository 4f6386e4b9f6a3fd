/*
 * Builds small Exif structures byte by byte in either byte order, and reads back the few fields
 * that tests compare. The builder fixes the offset of each part first and then writes the parts in
 * exactly that order, so the layout arithmetic and the writing sequence must change together. The
 * readers follow the offsets from the header on, as an Exif reader would. The last functions wrap
 * a structure as an APP1 payload, put payloads into a JPEG and list them again.
 */
#include "exif_builder.h"

#include <algorithm>
#include <cstring>

namespace {

class Writer {
 public:
  explicit Writer(bool bigEndian) : big_(bigEndian) {}
  void u16(uint32_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
  }
  void entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    if (type == 3 && count == 1) {
      u16(value);
      u16(0);
    } else {
      u32(value);
    }
  }
  size_t size() const { return out.size(); }
  std::vector<uint8_t> out;

 private:
  // Sends out n bytes in the chosen order: 0x0112 becomes 01 12 when big-endian and 12 01
  // otherwise.
  void put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * (big_ ? n - 1 - i : i))));
  }
  bool big_;
};

// Takes the byte order from the first letter, 'M' meaning big-endian. Nothing is checked here, so
// the caller must keep at + n within the vector.
uint32_t read(const std::vector<uint8_t>& t, size_t at, int n) {
  const bool big = t[0] == 'M';
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(t[at + size_t(i)]) << (8 * (big ? n - 1 - i : i));
  return v;
}

}  // namespace

ExifFixture buildExif(const ExifLayout& layout) {
  ExifFixture f;
  const std::vector<uint8_t> thumb = {0xFF, 0xD8, 0xFF, 0xD9, 1, 2, 3, 4, 5, 6, 7, 8};
  // Offsets of each part, fixed before writing.
  const uint32_t ifd0 = 8, ifd0Size = 2 + 3 * 12 + 4;
  // Two entries of 12 bytes between a count and a link: 30 bytes, or 42 with the 12-byte picture.
  const uint32_t thumbIfdSize = 2 + 2 * 12 + 4;
  const uint32_t thumbBlock = layout.thumbnail ? thumbIfdSize + uint32_t(thumb.size()) : 0;
  uint32_t at = ifd0 + ifd0Size;
  const uint32_t thumbIfd = layout.thumbnailFirst ? at : 0;
  if (layout.thumbnailFirst) at += thumbBlock;
  // With the thumbnail last, the date is at 50, the Exif directory at 70, its date at 88, and the
  // main data ends at 108. A thumbnail placed first moves each of them up by 42.
  const uint32_t date = at, exifIfd = date + 20, originalDate = exifIfd + 2 + 12 + 4;
  at = originalDate + 20;
  f.endOfMainData = at;
  const uint32_t thumbIfdAt = layout.thumbnailFirst ? thumbIfd : at;

  Writer w(layout.bigEndian);
  w.bytes(layout.bigEndian ? "MM" : "II", 2);
  w.u16(42);
  w.u32(ifd0);
  w.u16(3);
  // Decides whether the values fit into the entry: two SHORTs take four bytes and stay inside,
  // three take six and go to the end.
  const size_t elementBytes = layout.orientationType == 4 ? 4 : layout.orientationType == 3 ? 2 : 1;
  const size_t orientationBytes = elementBytes * layout.orientationCount;
  const size_t orientationEntry = w.size();
  auto orientationValues = [&] {
    for (uint32_t i = 0; i < layout.orientationCount; ++i)
      if (elementBytes == 4)
        w.u32(uint32_t(layout.orientation));
      else if (elementBytes == 2)
        w.u16(uint32_t(layout.orientation));
      else
        w.out.push_back(uint8_t(layout.orientation));
  };
  w.u16(0x0112);
  w.u16(layout.orientationType);
  w.u32(layout.orientationCount);
  if (orientationBytes <= 4) {
    // Values that fit are packed from the left and padded with zeros, so a single SHORT fills the
    // first two bytes in both byte orders.
    orientationValues();
    for (size_t i = orientationBytes; i < 4; ++i) w.out.push_back(0);
  } else {
    w.u32(0);  // set once the values have their place at the end
  }
  w.entry(0x0132, 2, 20, date);
  w.entry(0x8769, 4, 1, exifIfd);
  // A zero link ends the chain of directories.
  w.u32(layout.thumbnail ? thumbIfdAt : 0);
  auto writeThumbnail = [&] {
    w.u16(2);
    w.entry(0x0201, 4, 1, thumbIfdAt + thumbIfdSize);
    w.entry(0x0202, 4, 1, uint32_t(thumb.size()));
    w.u32(0);
    w.bytes(thumb.data(), thumb.size());
  };
  if (layout.thumbnail && layout.thumbnailFirst) writeThumbnail();
  // Nineteen characters and the closing null that c_str() supplies make the 20 bytes announced in
  // the entry.
  w.bytes(f.date.c_str(), 20);
  w.u16(1);
  w.entry(0x9003, 2, 20, originalDate);
  w.u32(0);
  w.bytes(f.originalDate.c_str(), 20);
  if (layout.thumbnail && !layout.thumbnailFirst) writeThumbnail();
  if (orientationBytes > 4) {
    // The place is known only now, so the offset is written over the zero left earlier. It sits 8
    // bytes into the entry, after tag, type and count.
    const auto valuesAt = uint32_t(w.size());
    orientationValues();
    Writer offset(layout.bigEndian);
    offset.u32(valuesAt);
    std::copy(offset.out.begin(), offset.out.end(),
              w.out.begin() + std::ptrdiff_t(orientationEntry + 8));
  }
  f.tiff = std::move(w.out);
  return f;
}

// Reads the first two bytes of the value field, which is right for a SHORT kept inside its entry.
int readOrientation(const std::vector<uint8_t>& t) {
  const uint32_t ifd = read(t, 4, 4);
  for (uint32_t i = 0, n = read(t, ifd, 2); i < n; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (read(t, e, 2) == 0x0112) return int(read(t, e + 8, 2));
  }
  return 0;
}

uint32_t readNextDirectory(const std::vector<uint8_t>& t) {
  const uint32_t ifd = read(t, 4, 4);
  // The link follows the last entry: with three entries from 10 on, it is at 46.
  return read(t, ifd + 2 + 12 * read(t, ifd, 2), 4);
}

std::string readExifDate(const std::vector<uint8_t>& t) {
  // Zero can stand for "not found" because offset 0 is the header and no value lies there.
  auto find = [&](uint32_t ifd, uint32_t tag) -> uint32_t {
    for (uint32_t i = 0, n = read(t, ifd, 2); i < n; ++i) {
      const size_t e = ifd + 2 + 12 * i;
      if (read(t, e, 2) == tag) return read(t, e + 8, 4);
    }
    return 0;
  };
  const uint32_t exif = find(read(t, 4, 4), 0x8769);
  const uint32_t at = exif ? find(exif, 0x9003) : 0;
  if (at == 0 || at + 20 > t.size()) return {};
  return std::string(reinterpret_cast<const char*>(&t[at]), 19);
}

std::vector<uint8_t> exifPayload(const std::vector<uint8_t>& tiff) {
  // The two extra zeros after "Exif" come from the fill.
  std::vector<uint8_t> p(tiff.size() + 6, 0);
  std::memcpy(p.data(), "Exif", 4);
  std::copy(tiff.begin(), tiff.end(), p.begin() + 6);
  return p;
}

std::vector<std::vector<uint8_t>> app1Payloads(const std::vector<uint8_t>& jpeg) {
  std::vector<std::vector<uint8_t>> payloads;
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
    // A segment's length counts its own two bytes but not the marker, so the payload runs from pos
    // + 4 to pos + 2 + length.
    const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    if (jpeg[pos + 1] == 0xE1)
      payloads.emplace_back(jpeg.begin() + std::ptrdiff_t(pos + 4),
                            jpeg.begin() + std::ptrdiff_t(pos + 2 + length));
    pos += 2 + length;
  }
  return payloads;
}

std::vector<uint8_t> withApp1(const std::vector<uint8_t>& jpeg,
                              const std::vector<std::vector<uint8_t>>& payloads) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& p : payloads) {
    // Must fit in 16 bits, which limits a payload to 65,533 bytes.
    const size_t length = p.size() + 2;
    out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), p.begin(), p.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}
