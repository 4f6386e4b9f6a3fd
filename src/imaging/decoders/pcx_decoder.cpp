/*
 * Expands a PCX file held in memory into a 24-bit bitmap. The header and the size limits are
 * checked first, then whether the stream could be long enough, and only then is pixel memory
 * taken. Each row is run-length decoded into one buffer holding all its planes back to back, which
 * is then turned into colours through a palette built once, or straight from the planes when there
 * are three or four of 8 bits. Rows must be read from top to bottom through a single run decoder,
 * as a run may cross a row's end.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "byte_reader.h"
#include "decoder_support.h"
#include "format_decoders.h"
#include "imaging/limits.h"
#include "pcx_header.h"

namespace vorlux {

namespace {

using Palette = std::array<uint8_t, 256 * 3>;

constexpr size_t kTrailingPaletteBytes = 1 + 768;  // 0x0C marker, 256 R,G,B

// Colours of files that carry no palette of their own in the header.
constexpr std::array<uint8_t, 48> kEgaColours{
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

// The size test comes before the marker is read, so the subtraction cannot wrap on a short file.
// paletteFor and decodePcx both ask here, so the bytes taken as colours are the same ones cut off
// the pixel stream.
bool hasTrailingPalette(const PcxHeader& h, std::span<const uint8_t> data) {
  return h.bitsPerPlane == 8 && h.planes == 1 &&
         data.size() >= PcxHeader::kBytes + kTrailingPaletteBytes &&
         data[data.size() - kTrailingPaletteBytes] == 0x0C;
}

Palette paletteFor(const PcxHeader& h, std::span<const uint8_t> data) {
  Palette p{};
  if (h.bitsPerPlane == 8 && h.planes == 1) {
    if (hasTrailingPalette(h, data)) {
      std::copy_n(data.end() - 768, 768, p.begin());
    } else {
      // Without the trailing palette the index is itself the grey level: 128 becomes 128, 128,
      // 128.
      for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = uint8_t(i);
    }
    return p;
  }
  const bool headerEmpty =
      std::all_of(h.palette16.begin(), h.palette16.end(), [](uint8_t v) { return v == 0; });
  const bool monochrome = h.bitsPerPlane == 1 && h.planes == 1;
  // Must come before the version 3 test below: there, index 1 of a monochrome picture would take
  // the second EGA entry, a blue. An all-zero header palette also lands here, its first two
  // entries being equal.
  if (monochrome && (h.version == 3 || std::equal(h.palette16.begin(), h.palette16.begin() + 3,
                                                  h.palette16.begin() + 3))) {
    // No palette, or two identical entries: plain black and white.
    std::fill_n(p.begin() + 3, 3, uint8_t(255));
  } else if (h.version == 3 || headerEmpty) {
    std::copy(kEgaColours.begin(), kEgaColours.end(), p.begin());
  } else {
    std::copy(h.palette16.begin(), h.palette16.end(), p.begin());
  }
  return p;
}

// Run-length decoder over the whole pixel stream. Some writers let runs
// continue into the next row, so the run state lives across rows.
class PcxRuns {
 public:
  explicit PcxRuns(std::span<const uint8_t> stream) : in_(stream) {}

  // Fills the whole of `line`, or returns false when the stream ends first, leaving it partly
  // overwritten.
  bool fill(std::vector<uint8_t>& line) {
    for (uint8_t& byte : line) {
      // A loop rather than a single test, because the code 0xC0 is a run of length zero: it
      // consumes its value byte, yields nothing, and the next code has to be read.
      while (runLeft_ == 0) {
        uint8_t code;
        if (!in_.u8(code)) return false;
        // Both top bits set mean a run with its length in the low six: 0xC5 0x20 gives five bytes
        // of 0x20. A single byte of 0xC0 or more therefore has to be stored as a run, 0xC1 0xFF
        // for one 0xFF.
        if ((code & 0xC0) == 0xC0) {
          runLeft_ = code & 0x3F;
          if (!in_.u8(value_)) return false;
        } else {
          runLeft_ = 1;
          value_ = code;
        }
      }
      byte = value_;
      --runLeft_;
    }
    return true;
  }

 private:
  ByteReader in_;
  int runLeft_ = 0;
  uint8_t value_ = 0;
};

void convertRow(const PcxHeader& h, const Palette& palette, const std::vector<uint8_t>& line,
                uint8_t* dst) {
  const size_t plane = size_t(h.bytesPerLine);
  auto paletteColour = [&](int index, uint8_t* px) {
    putRgb(px, palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
  };
  for (int x = 0; x < h.width; ++x) {
    uint8_t* px = dst + 3 * x;
    if (h.bitsPerPlane == 1) {
      int index = 0;
      // The leftmost pixel is the highest bit, and plane p supplies bit p of the index. Pixel 10
      // is bit 5 of byte 1 in each plane; set in planes 0 and 2 only, it gives index 5.
      for (int p = 0; p < h.planes; ++p) index |= (line[p * plane + x / 8] >> (7 - x % 8) & 1) << p;
      paletteColour(index, px);
    } else if (h.bitsPerPlane == 2) {
      // Four pixels a byte, leftmost highest: pixel 5 is in byte 1, shifted down by 4.
      paletteColour(line[x / 4] >> (6 - 2 * (x % 4)) & 3, px);
    } else if (h.bitsPerPlane == 4) {
      paletteColour(line[x / 2] >> (x % 2 ? 0 : 4) & 15, px);
    } else if (h.planes == 1) {
      paletteColour(line[x], px);
    } else {
      // A fourth plane is alpha, blended over white; three planes count as opaque.
      const uint8_t a = h.planes == 4 ? line[3 * plane + x] : 255;
      putRgb(px, overWhite(line[x], a), overWhite(line[plane + x], a),
             overWhite(line[2 * plane + x], a));
    }
  }
}

}  // namespace

Result<DecodedPicture> decodePcx(std::span<const uint8_t> data) {
  const std::optional<PcxHeader> header = parsePcxHeader(data);
  if (!header) return refusedPicture(Status::Damaged);
  const PcxHeader& h = *header;
  if (!withinLimits(h.width, h.height)) return refusedPicture(Status::TooLarge);

  std::span<const uint8_t> stream = data.subspan(PcxHeader::kBytes);
  // Otherwise the palette bytes could be decoded as pixels when the real data runs short.
  if (hasTrailingPalette(h, data)) stream = stream.first(stream.size() - kTrailingPaletteBytes);
  const size_t lineBytes = size_t(h.bytesPerLine) * size_t(h.planes);
  // One code byte yields at most 63 pixel bytes: refuse a header that claims
  // far more than the file can hold before allocating for it.
  if (uint64_t(stream.size()) * 63 < uint64_t(lineBytes) * uint64_t(h.height))
    return refusedPicture(Status::Damaged);

  DecodedPicture out;
  out.sourceBitsPerPixel = h.sourceBitsPerPixel();
  if (Status s = allocatePicture(h.width, h.height, out); s != Status::Ok) return refusedPicture(s);
  const Palette palette = paletteFor(h, data);
  PcxRuns runs(stream);
  std::vector<uint8_t> line(lineBytes);
  for (int y = 0; y < h.height; ++y) {
    // A stream that ends early refuses the whole picture; the rows already converted are dropped
    // with `out`.
    if (!runs.fill(line)) return refusedPicture(Status::Damaged);
    convertRow(h, palette, line, out.bitmap.row(y));
  }
  return success(std::move(out));
}

}  // namespace vorlux
