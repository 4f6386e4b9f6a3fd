/*
 * Reads the fixed TGA header and accepts it only when its fields fit together. parseTgaHeader
 * fills the struct first and tests it afterwards, because the tests use the struct's own methods.
 * An accepted header has a pixelOffset() no greater than the data's size, and decodeTga relies on
 * that.
 */
#include "tga_header.h"

#include "byte_reader.h"

namespace vorlux {

size_t TgaHeader::pixelOffset() const {
  // Entry sizes round up to whole bytes: 256 entries of 15 bits take 512 bytes, so with no id
  // field the pixels start at 18 + 512 = 530.
  const size_t mapBytes =
      colorMapType == 1 ? size_t(colorMapLength) * size_t((colorMapEntryBits + 7) / 8) : 0;
  return kBytes + size_t(idLength) + mapBytes;
}

namespace {

bool validEntryBits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

bool validPixelBits(const TgaHeader& h) {
  if (h.colorMapped()) return h.pixelBits == 8 || h.pixelBits == 16;
  if (h.grey()) return h.pixelBits == 8 || h.pixelBits == 16;
  return validEntryBits(h.pixelBits);
}

}  // namespace

std::optional<TgaHeader> parseTgaHeader(std::span<const uint8_t> data) {
  if (data.size() < TgaHeader::kBytes) return std::nullopt;
  TgaHeader h;
  h.idLength = data[0];
  h.colorMapType = data[1];
  h.imageType = data[2];
  h.colorMapFirst = readU16le(data, 3);
  h.colorMapLength = readU16le(data, 5);
  h.colorMapEntryBits = data[7];
  h.width = readU16le(data, 12);
  h.height = readU16le(data, 14);
  h.pixelBits = data[16];
  const uint8_t descriptor = data[17];
  h.alphaBits = descriptor & 0x0F;
  h.rightToLeft = descriptor & 0x10;
  h.topToBottom = descriptor & 0x20;

  switch (h.imageType) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11:
      break;
    default:
      return std::nullopt;
  }
  if (h.colorMapType > 1 || (descriptor & 0xC0) != 0) return std::nullopt;
  if (h.colorMapped() && h.colorMapType != 1) return std::nullopt;
  if (h.colorMapType == 1) {
    if (h.colorMapLength == 0 || !validEntryBits(h.colorMapEntryBits)) return std::nullopt;
  } else if (h.colorMapFirst != 0 || h.colorMapLength != 0) {
    return std::nullopt;
  }
  if (!validPixelBits(h) || h.width == 0 || h.height == 0) return std::nullopt;
  if (h.alphaBits > h.pixelBits) return std::nullopt;
  // Equality passes, so a file that ends where its pixels should begin is still accepted here;
  // decodeTga's own size check refuses it.
  if (data.size() < h.pixelOffset()) return std::nullopt;
  return h;
}

}  // namespace vorlux
