/*
 * Turns the fixed 128-byte header into a PcxHeader, or returns nothing as soon as one field rules
 * the picture out. Format detection calls it on data of any kind, so it has to cope with input
 * that was never a PCX; the size test comes first because the reads after it use fixed offsets.
 */
#include "pcx_header.h"

#include <algorithm>

#include "byte_reader.h"

namespace vorlux {

namespace {

bool knownLayout(int bits, int planes) {
  switch (bits) {
    case 1:
      return planes >= 1 && planes <= 4;
    case 2:
    case 4:
      return planes == 1;
    case 8:
      return planes == 1 || planes == 3 || planes == 4;
    default:
      return false;
  }
}

}  // namespace

std::optional<PcxHeader> parsePcxHeader(std::span<const uint8_t> data) {
  if (data.size() < PcxHeader::kBytes) return std::nullopt;
  const int version = data[1];
  if (data[0] != 0x0A || data[2] != 1) return std::nullopt;
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5)
    return std::nullopt;
  PcxHeader h;
  h.version = version;
  h.bitsPerPlane = data[3];
  h.planes = data[65];
  if (!knownLayout(h.bitsPerPlane, h.planes)) return std::nullopt;
  const int xMin = readU16le(data, 4), yMin = readU16le(data, 6);
  const int xMax = readU16le(data, 8), yMax = readU16le(data, 10);
  if (xMax < xMin || yMax < yMin) return std::nullopt;
  // Both corners are inclusive, hence the + 1: xMin 0 and xMax 639 give a width of 640.
  h.width = xMax - xMin + 1;
  h.height = yMax - yMin + 1;
  h.bytesPerLine = readU16le(data, 66);
  // A row must hold its pixels; padding beyond that is allowed.
  if (int64_t(h.bytesPerLine) * 8 < int64_t(h.width) * h.bitsPerPlane) return std::nullopt;
  std::copy_n(data.begin() + 16, 48, h.palette16.begin());
  return h;
}

}  // namespace vorlux
