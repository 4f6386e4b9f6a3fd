#include "bmp_header.h"

#include <algorithm>
#include <cstdlib>

#include "byte_reader.h"

namespace vorlux {

std::optional<BmpHeader> parseBmpHeader(std::span<const uint8_t> data) {
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  BmpHeader h;
  uint32_t colours = 0;
  h.pixelOffset = readU32le(data, 10);
  h.infoSize = readU32le(data, 14);
  if (h.infoSize == 12) {  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
    h.width = readU16le(data, 18);
    h.height = readU16le(data, 20);
    h.bits = readU16le(data, 24);
    h.paletteEntryBytes = 3;
  } else {
    if (h.infoSize < 16 || data.size() < 14 + size_t(h.infoSize)) return std::nullopt;
    h.width = int32_t(readU32le(data, 18));
    const int64_t height = int32_t(readU32le(data, 22));
    h.topDown = height < 0;
    h.height = std::llabs(height);
    h.bits = readU16le(data, 28);
    // Short OS/2 2.x headers end early; the fields they leave out are zero.
    if (h.infoSize >= 20) h.compression = readU32le(data, 30);
    if (h.infoSize >= 36) colours = readU32le(data, 46);
    h.os2v2 = h.infoSize < 40 || h.infoSize == 64;
  }
  if (h.width <= 0 || h.height <= 0) return std::nullopt;
  h.paletteOffset = 14 + size_t(h.infoSize);
  if (h.bits >= 1 && h.bits <= 8) {
    const uint32_t indexable = 1u << h.bits;
    // OS/2 1.x stores no colour count: its palette fills the bytes up to the pixels.
    if (h.infoSize == 12 && h.pixelOffset > h.paletteOffset)
      colours = (h.pixelOffset - uint32_t(h.paletteOffset)) / 3;
    // Colours past what the depth can index are never shown.
    h.paletteEntries = int(colours == 0 ? indexable : std::min(colours, indexable));
  }
  if (!h.os2v2 &&
      (h.compression == BmpHeader::BitFields || h.compression == BmpHeader::AlphaBitFields)) {
    // Masks inside longer headers, or just after the 40-byte one.
    const size_t at = 14 + 40;
    const int count = h.compression == BmpHeader::AlphaBitFields || h.infoSize >= 56 ? 4 : 3;
    if (data.size() < at + 4 * size_t(count)) return std::nullopt;
    for (int i = 0; i < count; ++i) h.masks[i] = readU32le(data, at + 4 * i);
    if (h.infoSize == 40) h.paletteOffset += 4 * size_t(count);
  } else if (h.bits == 16) {
    h.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (h.bits == 32) {
    h.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  }
  return h;
}

bool readBmpPalette(std::span<const uint8_t> data, const BmpHeader& h, BmpPalette& palette) {
  palette = {};
  ByteReader entries(data, h.paletteOffset);
  for (int i = 0; i < h.paletteEntries; ++i) {
    std::span<const uint8_t> e;
    if (!entries.bytes(size_t(h.paletteEntryBytes), e)) return false;
    palette[i] = {e[2], e[1], e[0]};
  }
  return true;
}

}  // namespace vorlux
