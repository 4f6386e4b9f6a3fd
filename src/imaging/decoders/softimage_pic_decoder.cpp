#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "byte_reader.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "imaging/limits.h"

namespace vorlux {

namespace {

constexpr size_t kHeaderBytes = 104;
constexpr int kMaxPackets = 8;
constexpr uint8_t kAlpha = 0x10;

enum class Encoding : uint8_t { Raw = 0, Runs = 1, Mixed = 2 };

// One channel packet: which of R, G, B, A (bits 0x80 to 0x10) it carries and
// how each row of them is stored.
struct Packet {
  Encoding encoding;
  uint8_t channels;
  int channelCount() const { return std::popcount(unsigned(channels)); }
};

bool readPackets(ByteReader& in, std::vector<Packet>& packets) {
  for (uint8_t chained = 1; chained != 0;) {
    uint8_t bits, type, channels;
    if (!in.u8(chained) || !in.u8(bits) || !in.u8(type) || !in.u8(channels)) return false;
    if (bits != 8 || type > 2 || (channels & 0xF0) == 0 || (channels & 0x0F) != 0) return false;
    if (int(packets.size()) == kMaxPackets) return false;
    packets.push_back({Encoding(type), channels});
  }
  return true;
}

// The fewest bytes one row of a packet can take.
uint64_t leastRowBytes(const Packet& p, int width) {
  const uint64_t n = uint64_t(p.channelCount());
  switch (p.encoding) {
    case Encoding::Raw:
      return n * uint64_t(width);
    case Encoding::Runs:
      return (uint64_t(width) + 254) / 255 * (1 + n);
    case Encoding::Mixed:
      break;
  }
  // A run of up to 128 costs a code byte and a value; only longer runs (up
  // to 65535) add a 16-bit count.
  return (uint64_t(width) + 65534) / 65535 * (1 + n);
}

// Decodes one packet's channels of one row into R,G,B,A pixels. Every count
// is checked against what is left of the row before anything is written.
class RowDecoder {
 public:
  RowDecoder(ByteReader& in, const Packet& p, std::vector<uint8_t>& row)
      : in_(in), p_(p), row_(row), width_(int(row.size() / 4)) {}

  bool decode() {
    switch (p_.encoding) {
      case Encoding::Raw:
        return literals(width_);
      case Encoding::Runs:
        return pureRuns();
      case Encoding::Mixed:
        return mixedRuns();
    }
    return false;
  }

 private:
  bool readValue(std::array<uint8_t, 4>& value) {
    for (int c = 0; c < 4; ++c)
      if ((p_.channels & (0x80 >> c)) && !in_.u8(value[c])) return false;
    return true;
  }
  void put(const std::array<uint8_t, 4>& value) {
    for (int c = 0; c < 4; ++c)
      if (p_.channels & (0x80 >> c)) row_[4 * size_t(x_) + c] = value[c];
    ++x_;
  }
  bool literals(int count) {
    if (count > width_ - x_) return false;
    std::array<uint8_t, 4> value{};
    for (int i = 0; i < count; ++i) {
      if (!readValue(value)) return false;
      put(value);
    }
    return true;
  }
  bool run(int count) {
    std::array<uint8_t, 4> value{};
    if (count == 0 || count > width_ - x_ || !readValue(value)) return false;
    for (int i = 0; i < count; ++i) put(value);
    return true;
  }
  bool pureRuns() {
    while (x_ < width_) {
      uint8_t count;
      if (!in_.u8(count) || !run(count)) return false;
    }
    return true;
  }
  bool mixedRuns() {
    while (x_ < width_) {
      uint8_t code;
      if (!in_.u8(code)) return false;
      if (code < 128) {
        if (!literals(code + 1)) return false;
      } else if (code == 128) {
        uint16_t count;
        if (!in_.u16be(count) || !run(count)) return false;
      } else if (!run(code - 127)) {
        return false;
      }
    }
    return true;
  }

  ByteReader& in_;
  const Packet& p_;
  std::vector<uint8_t>& row_;
  const int width_;
  int x_ = 0;
};

}  // namespace

Result<DecodedPicture> decodeSoftimagePic(std::span<const uint8_t> data) {
  if (data.size() < kHeaderBytes || readU32be(data, 0) != 0x5380F634 ||
      readU32be(data, 88) != 0x50494354)  // "PICT"
    return refusedPicture(Status::Damaged);
  const int width = readU16be(data, 88 + 4);
  const int height = readU16be(data, 88 + 6);
  if (width == 0 || height == 0) return refusedPicture(Status::Damaged);
  if (!withinLimits(width, height)) return refusedPicture(Status::TooLarge);

  ByteReader in(data, kHeaderBytes);
  std::vector<Packet> packets;
  if (!readPackets(in, packets)) return refusedPicture(Status::Damaged);
  uint64_t leastBytes = 0;
  uint8_t allChannels = 0;
  for (const Packet& p : packets) {
    leastBytes += leastRowBytes(p, width) * uint64_t(height);
    allChannels |= p.channels;
  }
  if (in.remaining() < leastBytes) return refusedPicture(Status::Damaged);

  DecodedPicture out;
  out.sourceBitsPerPixel = allChannels & kAlpha ? 32 : 24;
  if (Status s = allocatePicture(width, height, out); s != Status::Ok) return refusedPicture(s);
  std::vector<uint8_t> row(size_t(width) * 4);
  for (int y = 0; y < height; ++y) {
    // Channels no packet carries stay at full intensity, an absent alpha opaque.
    std::fill(row.begin(), row.end(), uint8_t(255));
    for (const Packet& p : packets)
      if (!RowDecoder(in, p, row).decode()) return refusedPicture(Status::Damaged);
    uint8_t* dst = out.bitmap.row(y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* px = &row[4 * size_t(x)];
      putRgb(dst + 3 * x, overWhite(px[0], px[3]), overWhite(px[1], px[3]),
             overWhite(px[2], px[3]));
    }
  }
  return success(std::move(out));
}

}  // namespace vorlux
