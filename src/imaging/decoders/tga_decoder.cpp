/*
 * Decodes a TGA file into a bitmap composed over white. The parsed header drives everything: the
 * colour map is loaded first, then the size limits and the least possible data size are checked
 * before the bitmap is allocated. Rows are then read strictly in file order, because the reader
 * keeps its byte position and any unfinished run-length packet between calls. Each stored pixel
 * becomes RGBA and is placed according to the header's direction flags.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "byte_reader.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "imaging/limits.h"
#include "tga_header.h"

namespace vorlux {

namespace {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A colour of 15 to 32 bits as stored in the file (little-endian B,G,R[,A]).
Rgba colourFrom(const uint8_t* p, int bits) {
  if (bits <= 16) {
    const int v = p[0] | p[1] << 8;
    // Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 =
    // 255, and 16 gives 128 | 4 = 132.
    auto expand = [](int five) { return uint8_t(five << 3 | five >> 2); };
    return {expand(v >> 10 & 31), expand(v >> 5 & 31), expand(v & 31), 255};
  }
  return {p[2], p[1], p[0], bits == 32 ? p[3] : uint8_t(255)};
}

class TgaReader {
 public:
  // Keeps a reference to the header, which must outlive the reader. Bits round up to whole bytes,
  // so 15-bit pixels take 2.
  TgaReader(const TgaHeader& h, std::span<const uint8_t> data)
      : h_(h), in_(data, h.pixelOffset()), pixelBytes_((h.pixelBits + 7) / 8) {}

  Status readColourMap(std::span<const uint8_t> data) {
    if (h_.colorMapType != 1) return Status::Ok;
    const size_t entryBytes = (h_.colorMapEntryBits + 7) / 8;
    // A separate reader starting after the id field, so that in_ stays at the first pixel.
    ByteReader map(data, TgaHeader::kBytes + h_.idLength);
    map_.resize(h_.colorMapLength);
    for (Rgba& entry : map_) {
      std::span<const uint8_t> bytes;
      if (!map.bytes(entryBytes, bytes)) return Status::Damaged;
      entry = colourFrom(bytes.data(), h_.colorMapEntryBits);
    }
    return Status::Ok;
  }

  // Fills one row of raw pixel values in file order. Run-length packets may
  // span rows, so the packet state survives between calls; the row itself
  // never takes more than its width.
  bool readRow(std::vector<uint8_t>& row) {
    if (!h_.runLength()) {
      std::span<const uint8_t> bytes;
      if (!in_.bytes(row.size(), bytes)) return false;
      std::copy(bytes.begin(), bytes.end(), row.begin());
      return true;
    }
    // The row's size must be a multiple of pixelBytes_, as decodeTga makes it; otherwise the last
    // copy would pass its end.
    for (size_t at = 0; at < row.size(); at += pixelBytes_) {
      if (packetLeft_ == 0) {
        uint8_t packet;
        if (!in_.u8(packet)) return false;
        // The low seven bits hold the count less one: 0x83 repeats one value for 4 pixels, 0x03 is
        // followed by 4 separate pixels.
        packetLeft_ = (packet & 0x7F) + 1;
        repeat_ = packet & 0x80;
        if (repeat_ && !readPixel(runValue_.data())) return false;
      }
      if (repeat_) {
        std::copy_n(runValue_.begin(), pixelBytes_, row.begin() + at);
      } else if (!readPixel(&row[at])) {
        return false;
      }
      --packetLeft_;
    }
    return true;
  }

  // A packet reaching past the last pixel means the counts are wrong.
  bool endedCleanly() const { return packetLeft_ == 0; }

  bool toRgba(const uint8_t* p, Rgba& out) const {
    if (h_.colorMapped()) {
      // Entries are stored from colorMapFirst on: with a first of 16, a stored 20 picks map_[4],
      // and a stored 10 gives -6 and is refused.
      const int index = (h_.pixelBits == 8 ? p[0] : p[0] | p[1] << 8) - h_.colorMapFirst;
      if (index < 0 || index >= int(map_.size())) return false;
      out = map_[index];
      if (h_.alphaBits == 0) out.a = 255;
    } else if (h_.grey()) {
      out = {p[0], p[0], p[0], h_.pixelBits == 16 && h_.alphaBits > 0 ? p[1] : uint8_t(255)};
    } else {
      out = colourFrom(p, h_.pixelBits);
      // The attribute bit of 16-bit pixels is unreliable in practice.
      if (h_.alphaBits == 0 || h_.pixelBits <= 16) out.a = 255;
    }
    return true;
  }

 private:
  bool readPixel(uint8_t* out) {
    std::span<const uint8_t> bytes;
    if (!in_.bytes(pixelBytes_, bytes)) return false;
    std::copy(bytes.begin(), bytes.end(), out);
    return true;
  }

  const TgaHeader& h_;
  ByteReader in_;
  const int pixelBytes_;
  std::vector<Rgba> map_;
  int packetLeft_ = 0;
  bool repeat_ = false;
  std::array<uint8_t, 4> runValue_{};
};

}  // namespace

Result<DecodedPicture> decodeTga(std::span<const uint8_t> data) {
  const std::optional<TgaHeader> header = parseTgaHeader(data);
  if (!header) return refusedPicture(Status::Damaged);
  const TgaHeader& h = *header;

  DecodedPicture out;
  out.sourceBitsPerPixel = h.pixelBits == 15 ? 16 : h.pixelBits;
  TgaReader reader(h, data);
  if (Status s = reader.readColourMap(data); s != Status::Ok) return refusedPicture(s);
  const int pixelBytes = (h.pixelBits + 7) / 8;
  if (!withinLimits(h.width, h.height)) return refusedPicture(Status::TooLarge);
  // Too few bytes for the pixels the header claims: refuse before allocating.
  const uint64_t pixels = uint64_t(h.width) * uint64_t(h.height);
  // A packet covers at most 128 pixels and costs its count byte plus at least one pixel. For 300
  // pixels of 3 bytes that is 3 packets, or 12 bytes, against 900 raw.
  const uint64_t leastBytes =
      h.runLength() ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
  if (data.size() - h.pixelOffset() < leastBytes) return refusedPicture(Status::Damaged);
  if (Status s = allocatePicture(h.width, h.height, out); s != Status::Ok) return refusedPicture(s);

  std::vector<uint8_t> row(size_t(h.width) * pixelBytes);
  for (int fileRow = 0; fileRow < h.height; ++fileRow) {
    if (!reader.readRow(row)) return refusedPicture(Status::Damaged);
    // Without topToBottom the file's first row is the bottom one: of 10 rows, row 0 lands at y =
    // 9.
    const int y = h.topToBottom ? fileRow : h.height - 1 - fileRow;
    uint8_t* dst = out.bitmap.row(y);
    for (int col = 0; col < h.width; ++col) {
      Rgba c;
      if (!reader.toRgba(&row[size_t(col) * pixelBytes], c)) return refusedPicture(Status::Damaged);
      const int x = h.rightToLeft ? h.width - 1 - col : col;
      putRgb(dst + 3 * x, overWhite(c.r, c.a), overWhite(c.g, c.a), overWhite(c.b, c.a));
    }
  }
  // Can only be judged after the last row, since a packet may continue into the next one; raw
  // pictures leave the count at 0 and pass.
  if (!reader.endedCleanly()) return refusedPicture(Status::Damaged);
  return success(std::move(out));
}

}  // namespace vorlux
