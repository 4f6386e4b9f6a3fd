#include "qt_image_decoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <mutex>

#include "decoder_support.h"
#include "imaging/limits.h"

namespace vorlux {
namespace {

// Qt's allocation limit is one setting for the whole process, read by every
// QImageReader on every thread: set once, to what the largest picture the
// limits let through needs at 8 bytes a pixel (16-bit channels). The header
// has been checked against those limits before Qt reads anything.
void allowLargestPicture() {
  static std::once_flag once;
  std::call_once(once,
                 [] { QImageReader::setAllocationLimit(int(kMaxPixels * 8 / (1024 * 1024) + 1)); });
}

}  // namespace

Result<DecodedPicture> decodeWithQt(std::span<const uint8_t> data, const char* format,
                                    int64_t width, int64_t height, int sourceBitsPerPixel) {
  if (width <= 0 || height <= 0) return refusedPicture(Status::Damaged);
  if (!withinLimits(width, height)) return refusedPicture(Status::TooLarge);

  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  allowLargestPicture();
  QImageReader reader(&buffer, format);
  reader.setDecideFormatFromContent(false);
  QImage image;
  if (!reader.read(&image) || image.isNull()) return refusedPicture(Status::Damaged);
  // The header's size is the one checked; a reader disagreeing means damage.
  if (image.width() != width || image.height() != height) return refusedPicture(Status::Damaged);
  image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return refusedPicture(Status::OutOfMemory);

  DecodedPicture out;
  out.sourceBitsPerPixel = sourceBitsPerPixel;
  if (Status s = allocatePicture(width, height, out); s != Status::Ok) return refusedPicture(s);
  const bool alpha = image.hasAlphaChannel();
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* dst = out.bitmap.row(y);
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = src[x];
      const uint8_t a = alpha ? uint8_t(qAlpha(c)) : uint8_t(255);
      putRgb(dst + 3 * x, overWhite(uint8_t(qRed(c)), a), overWhite(uint8_t(qGreen(c)), a),
             overWhite(uint8_t(qBlue(c)), a));
    }
  }
  return success(std::move(out));
}

}  // namespace vorlux
