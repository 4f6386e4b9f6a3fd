/*
 * Reads the headers at the start of a BMP into a BmpHeader, and gives none when they are cut short
 * or a dimension is not positive. Bit depth, compression and pixel offset are passed on as found,
 * so the decoders must check them before touching pixel data.
 */
#include "bmp_header.h"

#include <cstdlib>

#include "byte_reader.h"

namespace vorlux {

std::optional<BmpHeader> parseBmpHeader(std::span<const uint8_t> data) {
  // 26 bytes are the 14-byte file header plus the shortest info header, 12 bytes.
  if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
  BmpHeader h;
  h.pixelOffset = readU32le(data, 10);
  h.infoSize = readU32le(data, 14);
  if (h.infoSize == 12) {  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
    h.width = readU16le(data, 18);
    h.height = readU16le(data, 20);
    h.bits = readU16le(data, 24);
    h.paletteEntryBytes = 3;
  } else {
    if (h.infoSize < 40 || data.size() < 14 + size_t(h.infoSize)) return std::nullopt;
    h.width = int32_t(readU32le(data, 18));
    // Held in 64 bits because -2147483648 has no positive counterpart in 32.
    const int64_t height = int32_t(readU32le(data, 22));
    h.topDown = height < 0;
    h.height = std::llabs(height);
    h.bits = readU16le(data, 28);
    h.compression = readU32le(data, 30);
    h.paletteEntries = int(std::min<uint32_t>(readU32le(data, 46), 256));
  }
  if (h.width <= 0 || h.height <= 0) return std::nullopt;
  h.paletteOffset = 14 + size_t(h.infoSize);
  // A count of zero stands for a full palette: 16 entries at 4 bits, 256 at 8.
  if (h.bits <= 8 && h.paletteEntries == 0) h.paletteEntries = 1 << h.bits;
  if (h.compression == BmpHeader::BitFields || h.compression == BmpHeader::AlphaBitFields) {
    // Masks inside longer headers, or just after the 40-byte one.
    const size_t at = 14 + 40;
    // Four masks after the first 40 bytes need 40 + 16 = 56, so a shorter header counts as having
    // three unless the compression itself implies alpha.
    const int count = h.compression == BmpHeader::AlphaBitFields || h.infoSize >= 56 ? 4 : 3;
    if (data.size() < at + 4 * size_t(count)) return std::nullopt;
    for (int i = 0; i < count; ++i) h.masks[i] = readU32le(data, at + 4 * i);
    // After a 40-byte header the masks push the palette back: three of them move it from 54 to 66.
    if (h.infoSize == 40) h.paletteOffset += 4 * size_t(count);
  } else if (h.bits == 16) {
    // Without masks in the file, 16-bit pixels hold 5 bits per colour and the top bit is ignored.
    h.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (h.bits == 32) {
    h.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  }
  return h;
}

}  // namespace vorlux
