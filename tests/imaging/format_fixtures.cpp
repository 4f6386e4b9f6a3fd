/*
 * Builds TGA, PCX, PIC and BMP files in memory, byte by byte, from a test picture and a set of
 * options, so that readers can be tested on many variants of each format. Each builder writes the
 * header, any palette and then the pixels; the BMP builder encodes its pixels first, because its
 * header states their size. Small helpers write numbers in the byte order of the format:
 * big-endian for PIC, little-endian for the others. Palette pictures turn colours into indices
 * through a lookup that throws when a colour isn't in the palette, so a mismatched fixture fails
 * loudly.
 */
#include "format_fixtures.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <stdexcept>

namespace {

// Only the low 16 bits are kept; higher ones are dropped without notice.
void put16le(std::vector<uint8_t>& v, int x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32le(std::vector<uint8_t>& v, uint32_t x) {
  put16le(v, int(x & 0xFFFF));
  put16le(v, int(x >> 16));
}
void put16be(std::vector<uint8_t>& v, int x) {
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}
// Byte by byte: inserting a list trips a false -Warray-bounds in GCC 12 at -O3.
void putBytes(std::vector<uint8_t>& v, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) v.push_back(b);
}

// An exact match is required, and of duplicate entries the first one wins.
int indexOf(const Palette& palette, Rgba c) {
  const auto it = std::find(palette.begin(), palette.end(), c);
  if (it == palette.end()) throw std::logic_error("colour missing from the palette");
  return int(it - palette.begin());
}

std::vector<uint8_t> tgaColour(Rgba c, int bits) {
  if (bits <= 16) {
    // Five bits per channel with red on top; the highest bit stays 0. For (255, 128, 0) this is 31
    // << 10 | 16 << 5 = 0x7E00, stored as 00 7E.
    const int v = (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    return {uint8_t(v), uint8_t(v >> 8)};
  }
  if (bits == 24) return {c.b, c.g, c.r};
  return {c.b, c.g, c.r, c.a};
}

// Greedy TGA packets over the whole pixel stream, so runs cross rows.
std::vector<uint8_t> tgaRuns(const std::vector<std::vector<uint8_t>>& pixels) {
  std::vector<uint8_t> out;
  size_t i = 0;
  auto runLength = [&](size_t at) {
    size_t n = 1;
    while (at + n < pixels.size() && n < 128 && pixels[at + n] == pixels[at]) ++n;
    return n;
  };
  while (i < pixels.size()) {
    const size_t run = runLength(i);
    if (run >= 2) {
      // The top bit marks a run and the low seven hold its length minus one, hence the limit of
      // 128: five equal pixels give 0x84 and the pixel once.
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), pixels[i].begin(), pixels[i].end());
      i += run;
      continue;
    }
    // Collects single pixels until a run of two begins: A B C C becomes 01 A B, then 81 C. The
    // first pixel is known to start no run, so at least one is taken and the loop advances.
    size_t n = 0;
    while (i + n < pixels.size() && n < 128 && (n == 0 || runLength(i + n) < 2)) ++n;
    out.push_back(uint8_t(n - 1));
    for (size_t k = 0; k < n; ++k)
      out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
    i += n;
  }
  return out;
}

void pcxRuns(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < bytes.size();) {
    size_t n = 1;
    while (i + n < bytes.size() && n < 63 && bytes[i + n] == bytes[i]) ++n;
    // A byte of 0xC0 or more would be read as a count, so even a single one needs a count of 1
    // before it: 0xC5 is written as C1 C5, but 0x12 as itself. Six bits hold the count, hence the
    // limit of 63.
    if (n > 1 || bytes[i] >= 0xC0) out.push_back(uint8_t(0xC0 | n));
    out.push_back(bytes[i]);
    i += n;
  }
}

using Value = std::vector<uint8_t>;

// Encoding 0 writes the values raw, 1 writes only counted runs, and any other value mixes runs
// with literal stretches.
void picRow(const std::vector<Value>& row, int encoding, std::vector<uint8_t>& out) {
  auto runLength = [&](size_t at, size_t most) {
    size_t n = 1;
    while (at + n < row.size() && n < most && row[at + n] == row[at]) ++n;
    return n;
  };
  auto put = [&](const Value& v) { out.insert(out.end(), v.begin(), v.end()); };
  for (size_t i = 0; i < row.size();) {
    if (encoding == 0) {
      put(row[i++]);
    } else if (encoding == 1) {
      const size_t n = runLength(i, 255);
      out.push_back(uint8_t(n));
      put(row[i]);
      i += n;
    } else if (const size_t run = runLength(i, 65535); run >= 2) {
      // Short runs of 2 to 128 become 129 to 255. Longer ones use the marker 128 and a 16-bit
      // count: 300 is written as 80 01 2C. Literal counts take up 0 to 127.
      if (run <= 128) {
        out.push_back(uint8_t(127 + run));
      } else {
        out.push_back(128);
        put16be(out, int(run));
      }
      put(row[i]);
      i += run;
    } else {
      size_t n = 0;
      while (i + n < row.size() && n < 128 && (n == 0 || runLength(i + n, 2) < 2)) ++n;
      out.push_back(uint8_t(n - 1));
      for (size_t k = 0; k < n; ++k) put(row[i + k]);
      i += n;
    }
  }
}

uint32_t packMasked(Rgba c, const uint32_t masks[4]) {
  const uint8_t channel[4] = {c.r, c.g, c.b, c.a};
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    // A zero mask means the channel is absent; its trailing zero count is 32, and shifting a
    // 32-bit value by that is undefined.
    if (!masks[k]) continue;
    const int shift = std::countr_zero(masks[k]);
    const int bits = std::popcount(masks[k]);
    // Keeps the top bits of the channel, so a mask may have at most 8 bits, and they must be
    // adjacent. Green 200 under 0x03E0 gives 200 >> 3 = 25, then 25 << 5 = 0x320.
    v |= (uint32_t(channel[k]) >> (8 - bits)) << shift;
  }
  return v;
}

}  // namespace

Palette testPalette(int colours) {
  Palette p;
  for (int i = 0; i < colours; ++i) p.push_back(paletteColour(i));
  return p;
}

std::vector<uint8_t> makeTga(const TestPicture& p, const TgaOptions& o, const Palette& palette) {
  const bool mapped = o.imageType == 1 || o.imageType == 9;
  const bool grey = o.imageType == 3 || o.imageType == 11;
  std::vector<uint8_t> f = {uint8_t(o.idLength), uint8_t(mapped ? 1 : 0), uint8_t(o.imageType)};
  // Declares the index of the first stored entry. The palette is still written from its own entry
  // 0, so the pixel indices below are raised by the same amount.
  put16le(f, mapped ? o.mapFirst : 0);
  put16le(f, mapped ? int(palette.size()) : 0);
  f.push_back(uint8_t(mapped ? o.mapEntryBits : 0));
  put16le(f, 0);
  put16le(f, 0);
  put16le(f, p.width);
  put16le(f, p.height);
  f.push_back(uint8_t(o.pixelBits));
  f.push_back(uint8_t(o.alphaBits | (o.rightToLeft ? 0x10 : 0) | (o.topToBottom ? 0x20 : 0)));
  for (int i = 0; i < o.idLength; ++i) f.push_back('i');
  if (mapped)
    for (Rgba c : palette) {
      const auto bytes = tgaColour(c, o.mapEntryBits);
      f.insert(f.end(), bytes.begin(), bytes.end());
    }
  std::vector<std::vector<uint8_t>> pixels;
  for (int row = 0; row < p.height; ++row)
    for (int col = 0; col < p.width; ++col) {
      // `row` and `col` follow the order in the file, x and y the picture. Stored bottom to top, a
      // picture 4 high begins with y = 3.
      const int y = o.topToBottom ? row : p.height - 1 - row;
      const int x = o.rightToLeft ? p.width - 1 - col : col;
      const Rgba c = p.at(x, y);
      if (mapped) {
        const int index = indexOf(palette, c) + o.mapFirst;
        pixels.push_back(o.pixelBits == 8
                             ? std::vector<uint8_t>{uint8_t(index)}
                             : std::vector<uint8_t>{uint8_t(index), uint8_t(index >> 8)});
      } else if (grey) {
        pixels.push_back(o.pixelBits == 8 ? std::vector<uint8_t>{c.r}
                                          : std::vector<uint8_t>{c.r, c.a});
      } else {
        pixels.push_back(tgaColour(c, o.pixelBits));
      }
    }
  // Types from 9 up are the run-length forms. Pixels are kept as separate values until here, so
  // that runs compare whole pixels and not bytes.
  if (o.imageType >= 9) {
    const auto runs = tgaRuns(pixels);
    f.insert(f.end(), runs.begin(), runs.end());
  } else {
    for (const auto& px : pixels) f.insert(f.end(), px.begin(), px.end());
  }
  return f;
}

std::vector<uint8_t> makePcx(const TestPicture& p, const PcxOptions& o, const Palette& palette) {
  // Rounds the bits up to bytes and then to an even count: 5 pixels of 1 bit need 1 byte and get
  // 2. The extra padding comes on top and may make the length odd.
  const int bytesPerLine = ((p.width * o.bitsPerPlane + 7) / 8 + 1) / 2 * 2 + o.extraPadding;
  std::vector<uint8_t> f = {0x0A, uint8_t(o.version), 1, uint8_t(o.bitsPerPlane)};
  put16le(f, 0);
  put16le(f, 0);
  // The header holds the last column and row, not the size, so a width of 24 is stored as 23.
  put16le(f, p.width - 1);
  put16le(f, p.height - 1);
  put16le(f, 72);
  put16le(f, 72);
  for (int i = 0; i < 16; ++i) {
    // A palette of more than 16 colours leaves all header slots at the default colour; for 8 bits
    // in one plane it follows the pixels.
    const Rgba c = i < int(palette.size()) && palette.size() <= 16 ? palette[i] : Rgba{};
    putBytes(f, {c.r, c.g, c.b});
  }
  f.push_back(0);
  f.push_back(uint8_t(o.planes));
  put16le(f, bytesPerLine);
  put16le(f, 1);
  f.resize(128, 0);

  std::vector<uint8_t> stream;
  for (int y = 0; y < p.height; ++y) {
    // The planes of a row lie one after another, plane k starting at k * bytesPerLine, and the
    // padding stays zero.
    std::vector<uint8_t> line(size_t(bytesPerLine) * o.planes, 0);
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = p.at(x, y);
      if (o.bitsPerPlane == 8 && o.planes >= 3) {
        const uint8_t v[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < o.planes; ++k) line[k * bytesPerLine + x] = v[k];
        continue;
      }
      const int index = indexOf(palette, c);
      if (o.bitsPerPlane == 1) {
        // Bit k of the index goes to plane k, so index 5 sets its bit in planes 0 and 2. The
        // leftmost pixel uses the highest bit.
        for (int k = 0; k < o.planes; ++k)
          if (index >> k & 1) line[k * bytesPerLine + x / 8] |= uint8_t(0x80 >> (x % 8));
      } else if (o.bitsPerPlane == 2) {
        line[x / 4] |= uint8_t(index << (6 - 2 * (x % 4)));
      } else if (o.bitsPerPlane == 4) {
        line[x / 2] |= uint8_t(index << (x % 2 ? 0 : 4));
      } else {
        line[x] = uint8_t(index);
      }
    }
    // Normally each row is encoded by itself, which ends runs at its edge. The other form gathers
    // all rows first, so that one run can span several.
    if (o.runsCrossRows)
      stream.insert(stream.end(), line.begin(), line.end());
    else
      pcxRuns(line, f);
  }
  if (o.runsCrossRows) pcxRuns(stream, f);
  if (o.bitsPerPlane == 8 && o.planes == 1) {
    // This marker byte comes right before the 768 palette bytes that end the file.
    f.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
      const Rgba c = i < int(palette.size()) ? palette[i] : Rgba{};
      putBytes(f, {c.r, c.g, c.b});
    }
  }
  return f;
}

std::vector<uint8_t> makePic(const TestPicture& p, const std::vector<PicPacket>& packets) {
  std::vector<uint8_t> f;
  putBytes(f, {0x53, 0x80, 0xF6, 0x34, 0x40, 0x5C, 0xCC, 0xCD});  // magic, version 3.45
  f.resize(88, 0);
  putBytes(f, {'P', 'I', 'C', 'T'});
  put16be(f, p.width);
  put16be(f, p.height);
  putBytes(f, {0x3F, 0x80, 0, 0});  // ratio 1.0
  put16be(f, 3);                    // both fields
  put16be(f, 0);
  for (size_t i = 0; i < packets.size(); ++i)
    putBytes(
        f, {uint8_t(i + 1 < packets.size()), 8, uint8_t(packets[i].encoding), packets[i].channels});
  // Each row holds all packets in turn, so colour and alpha in separate packets alternate row by
  // row. Runs end with the row because picRow sees one row at a time.
  for (int y = 0; y < p.height; ++y)
    for (const PicPacket& packet : packets) {
      std::vector<Value> row;
      for (int x = 0; x < p.width; ++x) {
        const Rgba c = p.at(x, y);
        const uint8_t channel[4] = {c.r, c.g, c.b, c.a};
        Value v;
        // The mask runs from 0x80 for red down to 0x10 for alpha; a packet with 0xE0 stores three
        // bytes per pixel.
        for (int k = 0; k < 4; ++k)
          if (packet.channels & (0x80 >> k)) v.push_back(channel[k]);
        row.push_back(v);
      }
      picRow(row, packet.encoding, f);
    }
  return f;
}

std::vector<uint8_t> makeBmp(const TestPicture& p, const BmpOptions& o, const Palette& palette) {
  const bool os2 = o.infoSize == 12;
  const int paletteEntries = o.bits <= 8 ? 1 << o.bits : 0;
  const int entryBytes = os2 ? 3 : 4;
  const int maskBytes = o.compression == 3 && o.infoSize == 40 ? 12 : 0;
  // The pixels start after both headers, the masks and the full palette: 8 bits with a 40-byte
  // header give 14 + 40 + 256 * 4 = 1078. What is written below must add up to this.
  const uint32_t offset = 14 + o.infoSize + maskBytes + paletteEntries * entryBytes;

  std::vector<uint8_t> pixels;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits need 15 and take 16.
  const int stride = (p.width * o.bits + 31) / 32 * 4;
  for (int row = 0; row < p.height; ++row) {
    const int y = o.topDown ? row : p.height - 1 - row;
    if (o.compression == 1 || o.compression == 2) {
      for (int x = 0; x < p.width;) {
        const int index = indexOf(palette, p.at(x, y));
        int n = 1;
        while (x + n < p.width && n < 255 && p.at(x + n, y) == p.at(x, y)) ++n;
        pixels.push_back(uint8_t(n));
        // With 4 bits a run alternates between the two halves of the byte, so both get the same
        // index: 3 becomes 0x33.
        pixels.push_back(uint8_t(o.compression == 1 ? index : index << 4 | index));
        x += n;
      }
      // A zero count followed by 0 ends the row; after the last row, 0 and 1 end the bitmap.
      pixels.insert(pixels.end(), {0, 0});
      continue;
    }
    std::vector<uint8_t> line(stride, 0);
    for (int x = 0; x < p.width; ++x) {
      const Rgba c = p.at(x, y);
      if (o.bits <= 8) {
        const int index = indexOf(palette, c);
        const int bitPos = x * o.bits;
        // The leftmost pixel sits in the high bits: with 4 bits, pixel 0 is shifted by 4 and pixel
        // 1 by 0.
        line[bitPos / 8] |= uint8_t(index << (8 - o.bits - bitPos % 8));
      } else if (o.bits == 24) {
        line[3 * x] = c.b;
        line[3 * x + 1] = c.g;
        line[3 * x + 2] = c.r;
      } else {
        static constexpr uint32_t k555[4] = {0x7C00, 0x03E0, 0x001F, 0};
        static constexpr uint32_t k888[4] = {0xFF0000, 0xFF00, 0xFF, 0};
        const uint32_t* masks = o.compression == 3 ? o.masks : o.bits == 16 ? k555 : k888;
        const uint32_t v = packMasked(c, masks);
        for (int k = 0; k < o.bits / 8; ++k) line[x * o.bits / 8 + k] = uint8_t(v >> (8 * k));
      }
    }
    pixels.insert(pixels.end(), line.begin(), line.end());
  }
  if (o.compression == 1 || o.compression == 2) pixels.insert(pixels.end(), {0, 1});

  std::vector<uint8_t> f = {'B', 'M'};
  put32le(f, uint32_t(offset + pixels.size()));
  put32le(f, 0);
  put32le(f, offset);
  put32le(f, uint32_t(o.infoSize));
  if (os2) {
    put16le(f, p.width);
    put16le(f, p.height);
    put16le(f, 1);
    put16le(f, o.bits);
  } else {
    put32le(f, uint32_t(p.width));
    // A negative height marks rows stored from the top; the cast keeps its two's complement bits.
    put32le(f, uint32_t(o.topDown ? -p.height : p.height));
    put16le(f, 1);
    put16le(f, o.bits);
    put32le(f, uint32_t(o.compression));
    put32le(f, uint32_t(pixels.size()));
    put32le(f, 2835);
    put32le(f, 2835);
    put32le(f, uint32_t(paletteEntries));
    put32le(f, 0);
    if (o.infoSize > 40) {
      // Larger headers contain all four masks themselves, while a 40-byte header is followed by
      // three, without alpha.
      for (uint32_t m : o.masks) put32le(f, m);
      putBytes(f, {'B', 'G', 'R', 's'});  // LCS_sRGB
      f.resize(14 + o.infoSize, 0);
    } else if (maskBytes) {
      for (int k = 0; k < 3; ++k) put32le(f, o.masks[k]);
    }
  }
  // The palette is filled up to the full count with the default colour, since the pixel offset was
  // computed for all entries.
  for (int i = 0; i < paletteEntries; ++i) {
    const Rgba c = i < int(palette.size()) ? palette[i] : Rgba{};
    putBytes(f, {c.b, c.g, c.r});
    if (!os2) f.push_back(0);
  }
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}
