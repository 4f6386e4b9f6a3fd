/*
 * Measures and decodes a bitmap that arrives without its file header. Both entry points check the
 * info header first, since the byte readers do no bounds checks of their own. Decoding rebuilds
 * the 14 missing bytes in memory, hands the whole file to the imaging core and copies the result
 * into a QImage.
 */
#include "dib_picture.h"

#include <cstdint>
#include <cstdlib>
#include <span>

#include "imaging/decoders/picture_decoder.h"

namespace vorlux::rtf {
namespace {

// Little-endian; the uint8_t casts stop a byte of 0x80 or more from sign-extending into the upper
// bits.
uint32_t u16(QByteArrayView b, qsizetype at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t u32(QByteArrayView b, qsizetype at) { return u16(b, at) | u16(b, at + 2) << 16; }

constexpr uint32_t kCoreHeader = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr uint32_t kInfoHeader = 40;

// Passing this makes every fixed header offset read below lie inside the data: up to byte 11 for
// the core header, byte 35 for the others.
bool plausibleHeader(QByteArrayView dib) {
  if (dib.size() < 16) return false;
  const uint32_t headerSize = u32(dib, 0);
  return headerSize == kCoreHeader ||
         (headerSize >= kInfoHeader && headerSize <= 124 && dib.size() >= qsizetype(headerSize));
}

// Where the pixels start in the whole file: after the file header, the info
// header, the bit-field masks a 40-byte header leaves outside itself, and the
// palette.
uint32_t pixelOffset(QByteArrayView dib) {
  const uint32_t headerSize = u32(dib, 0);
  if (headerSize == kCoreHeader) {
    const uint32_t bits = u16(dib, 10);
    return 14 + kCoreHeader + (bits <= 8 ? 3u << bits : 0u);
  }
  // An 8-bit picture with a 40-byte header and no colour count gives 14 + 40 + 4 * 256 = 1078; a
  // 24-bit one gives 54.
  const uint32_t bits = u16(dib, 14);
  const uint32_t compression = u32(dib, 16);
  const uint32_t used = u32(dib, 32);
  uint32_t colours = used > 0 && used <= 256 ? used : (bits <= 8 ? 1u << bits : 0u);
  if (bits > 8 && used > 256) colours = 0;
  uint32_t masks = 0;
  if (headerSize == kInfoHeader && compression == 3) masks = 12;  // BI_BITFIELDS
  if (headerSize == kInfoHeader && compression == 6) masks = 16;  // BI_ALPHABITFIELDS
  return 14 + headerSize + masks + 4 * colours;
}

}  // namespace

std::optional<QSize> dibSize(QByteArrayView dib) {
  if (!plausibleHeader(dib)) return std::nullopt;
  if (u32(dib, 0) == kCoreHeader) return QSize(int(u16(dib, 4)), int(u16(dib, 6)));
  const auto width = int32_t(u32(dib, 4));
  // Widened to 64 bits before the sign is dropped, because the magnitude of INT32_MIN does not fit
  // an int; the check below then refuses it.
  const int64_t height = std::llabs(int64_t(int32_t(u32(dib, 8))));  // negative: top-down
  if (width <= 0 || height <= 0 || height > INT32_MAX) return std::nullopt;
  return QSize(width, int(height));
}

QImage decodeDib(QByteArrayView dib) {
  // The size limit keeps the total, file header included, within a signed 32-bit value.
  if (!plausibleHeader(dib) || dib.size() > INT32_MAX - 14) return {};
  const uint32_t fileSize = uint32_t(dib.size()) + 14;
  const uint32_t offset = pixelOffset(dib);
  QByteArray file;
  file.reserve(qsizetype(fileSize));
  file.append("BM");
  // "BM" and these three little-endian values make up the 14 bytes; the zero fills the reserved
  // fields.
  for (uint32_t v : {fileSize, 0u, offset}) {
    for (int shift = 0; shift < 32; shift += 8) file.append(char((v >> shift) & 0xFF));
  }
  file.append(dib);

  const auto decoded = vorlux::decodePicture(
      std::span(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())));
  if (!decoded.ok() || decoded.value.bitmap.isNull()) return {};
  const vorlux::Bitmap& bitmap = decoded.value.bitmap;
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB32);
  if (image.isNull()) return {};
  // The core's rows hold blue, green, red in three bytes per pixel, while QRgb takes red first.
  for (int y = 0; y < bitmap.height(); ++y) {
    const uint8_t* bgr = bitmap.row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x)
      out[x] = qRgb(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
  }
  return image;
}

}  // namespace vorlux::rtf
