#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlux {

// Reads little- and big-endian integers from a span; every read checks the
// bytes that remain and reports false instead of running past the end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data, size_t offset = 0)
      : data_(data), pos_(offset <= data.size() ? offset : data.size()) {}

  size_t position() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ == data_.size(); }

  bool skip(size_t n) {
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  bool u8(uint8_t& v) {
    if (remaining() < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool u16le(uint16_t& v) {
    if (remaining() < 2) return false;
    v = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
  }
  bool u16be(uint16_t& v) {
    if (remaining() < 2) return false;
    v = uint16_t(data_[pos_] << 8 | data_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool u32be(uint32_t& v) {
    if (remaining() < 4) return false;
    v = uint32_t(data_[pos_]) << 24 | uint32_t(data_[pos_ + 1]) << 16 |
        uint32_t(data_[pos_ + 2]) << 8 | data_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  // A view of the next n bytes, consumed.
  bool bytes(size_t n, std::span<const uint8_t>& out) {
    if (n > remaining()) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_;
};

// Fixed-offset reads for headers already known to be long enough.
inline uint16_t readU16le(std::span<const uint8_t> d, size_t at) {
  return uint16_t(d[at] | d[at + 1] << 8);
}
inline uint32_t readU32le(std::span<const uint8_t> d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
         uint32_t(d[at + 3]) << 24;
}
inline uint16_t readU16be(std::span<const uint8_t> d, size_t at) {
  return uint16_t(d[at] << 8 | d[at + 1]);
}
inline uint32_t readU32be(std::span<const uint8_t> d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

}  // namespace vorlux
