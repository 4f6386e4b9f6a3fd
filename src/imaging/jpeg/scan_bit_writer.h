#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorlux::jpeg {

// Packs Huffman codes and the bits after them into a scan's bytes as JPEG
// stores them: most significant bit first, a zero byte after every 0xFF,
// the last byte filled up with one bits. Appends to `out`, growing it as it
// goes. Throws std::bad_alloc.
class ScanBitWriter {
 public:
  explicit ScanBitWriter(std::vector<uint8_t>& out) : out_(&out), used_(out.size()) {}

  // Appends the low `count` bits of `bits` (count <= 32, nothing above them).
  void put(uint32_t bits, int count) {
    buffer_ = (buffer_ << count) | bits;
    count_ += count;
    if (count_ >= 32) storeWord();
  }

  // Fills the last byte with ones and trims `out` to the bytes written.
  void finish() {
    if (count_ % 8) put((1u << (8 - count_ % 8)) - 1, 8 - count_ % 8);
    room(8);
    for (; count_ > 0; count_ -= 8) storeByte(uint8_t(buffer_ >> (count_ - 8)));
    out_->resize(used_);
  }

 private:
  void storeWord() {
    count_ -= 32;
    const auto word = uint32_t(buffer_ >> count_);
    room(8);
    // Most words hold no 0xFF byte: those go out in one store.
    const uint32_t inverted = ~word;
    if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {
      const uint32_t bigEndian = __builtin_bswap32(word);
      std::memcpy(out_->data() + used_, &bigEndian, 4);
      used_ += 4;
      return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) storeByte(uint8_t(word >> shift));
  }

  void storeByte(uint8_t byte) {
    uint8_t* at = out_->data() + used_;
    at[0] = byte;
    at[1] = 0;  // stuffed after 0xFF, else overwritten by the next byte
    used_ += byte == 0xFF ? 2 : 1;
  }

  // At least `bytes` writable past the bytes written.
  void room(size_t bytes) {
    if (out_->size() - used_ >= bytes) return;
    out_->resize(std::max({used_ + bytes, out_->size() * 2, size_t(64) << 10}));
  }

  std::vector<uint8_t>* out_;
  size_t used_;
  uint64_t buffer_ = 0;  // the low count_ bits wait to be stored
  int count_ = 0;
};

}  // namespace vorlux::jpeg
