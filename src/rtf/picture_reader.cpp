/*
 * Collects the bytes and properties of one picture and turns them into an image with a display
 * size. The kind must be set before data arrives, because bytes are kept only for the kinds that
 * get decoded. Finishing either decodes those bytes, checking the declared size first, or draws a
 * framed box from the properties alone. Both routes share the same pixel caps and the same display
 * size calculation.
 */
#include "picture_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

#include "dib_picture.h"
#include "imaging/decoders/png_structure.h"
#include "rtf_limits.h"

namespace vorlux::rtf {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The side cap alone would let 8000 x 8000 = 64 million pixels through, so the area is held to the
// smaller of the per-picture cap and what the caller has left. An invalid size, as Qt reports when
// it cannot read one, fails too.
bool withinCaps(QSize size, qint64 pixelBudget) {
  return size.isValid() && size.width() <= limits::kMaxPictureSide &&
         size.height() <= limits::kMaxPictureSide &&
         qint64(size.width()) * size.height() <= std::min(limits::kMaxPicturePixels, pixelBudget);
}

}  // namespace

void PictureReader::setProperty(QByteArrayView word, int value) {
  // At 15 twips to a pixel (96 per inch), the upper bound equals the longest side allowed.
  // Negative goals become 0, which displaySize() treats as not given.
  const int twips = std::clamp(value, 0, limits::kMaxPictureSide * 15);
  const int scale = std::clamp(value, 1, 1000);
  if (word == "picw") width_ = std::clamp(value, 0, 1'000'000);
  if (word == "pich") height_ = std::clamp(value, 0, 1'000'000);
  if (word == "picwgoal") goalWidth_ = twips;
  if (word == "pichgoal") goalHeight_ = twips;
  if (word == "picscalex") scaleX_ = scale;
  if (word == "picscaley") scaleY_ = scale;
}

// Overflow is sticky: once one piece does not fit, later smaller ones are refused too, so the data
// never has a gap in the middle, and decoded() gives the picture up.
bool PictureReader::room(qsizetype bytes) {
  if (overflow_ || data_.size() + bytes > limits::kMaxPictureBytes) {
    overflow_ = true;
    return false;
  }
  return true;
}

void PictureReader::appendHex(QByteArrayView text) {
  if (!keepsData() || overflow_) return;  // not kept: never decoded
  // An upper bound on the bytes this run can add, counting a digit left over from the previous
  // call.
  if (!room(text.size() / 2 + 1)) return;
  for (char c : text) {
    const int v = hexValue(c);
    if (v < 0) continue;
    // A pair may be split between calls: "4" at the end of one run waits here, and "D" at the
    // start of the next completes 0x4D.
    if (pendingNibble_ < 0) {
      pendingNibble_ = v;
    } else {
      data_.append(static_cast<char>(pendingNibble_ * 16 + v));
      pendingNibble_ = -1;
    }
  }
}

void PictureReader::appendRaw(QByteArrayView bytes) {
  if (!keepsData() || overflow_) return;
  if (room(bytes.size())) data_.append(bytes);
}

std::optional<PictureReader::Picture> PictureReader::finish(qint64 pixelBudget) const {
  switch (kind_) {
    case Kind::Png:
    case Kind::Jpeg:
    case Kind::Dib:
      return decoded(pixelBudget);
    case Kind::Metafile:
    case Kind::Bitmap:
      return placeholder(pixelBudget);
    case Kind::Unknown:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<PictureReader::Picture> PictureReader::decoded(qint64 pixelBudget) const {
  if (overflow_ || data_.isEmpty()) return std::nullopt;
  Picture picture;
  if (kind_ == Kind::Dib) {
    // The size comes from the header alone, so an oversized picture is refused before memory is
    // taken for its pixels.
    const std::optional<QSize> size = dibSize(data_);
    if (!size || !withinCaps(*size, pixelBudget)) return std::nullopt;
    picture.image = decodeDib(data_);
  } else {
    // QBuffer needs a non-const array and this method is const; the copy shares its data with the
    // member.
    QByteArray bytes = data_;
    // Qt's reader takes memory for a chunk's whole claimed length and for
    // the whole picture before it finds the data short.
    if (kind_ == Kind::Png &&
        checkPngStructure({reinterpret_cast<const uint8_t*>(bytes.constData()),
                           size_t(bytes.size())}) != Status::Ok)
      return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind_ == Kind::Png ? "png" : "jpeg");
    // Asks for the declared size before read(), so the caps apply ahead of the full decode.
    if (!withinCaps(reader.size(), pixelBudget)) return std::nullopt;
    reader.read(&picture.image);
  }
  if (picture.image.isNull()) return std::nullopt;
  picture.displaySize = displaySize(picture.image.size());
  return picture;
}

// A framed empty box the size the picture would have had.
std::optional<PictureReader::Picture> PictureReader::placeholder(qint64 pixelBudget) const {
  QSizeF natural(width_, height_);
  // A metafile width of 2540 is one inch and becomes 96 pixels.
  if (kind_ == Kind::Metafile) natural *= 96.0 / 2540.0;  // 0.01 mm
  // Missing or tiny dimensions fall back to a small square, which goal sizes can still override.
  if (natural.width() < 1 || natural.height() < 1) natural = QSizeF(32, 32);
  Picture picture;
  picture.placeholder = true;
  picture.displaySize = displaySize(natural);
  // Only the drawn bitmap is limited to this side; displaySize keeps the full size. A box shown at
  // 2000 x 100 is drawn at 1024 x 100 and stretched.
  const QSize drawn(std::clamp(int(picture.displaySize.width()), 1, limits::kMaxPlaceholderSide),
                    std::clamp(int(picture.displaySize.height()), 1, limits::kMaxPlaceholderSide));
  if (!withinCaps(drawn, pixelBudget)) return std::nullopt;
  picture.image = QImage(drawn, QImage::Format_RGB32);
  if (picture.image.isNull()) return std::nullopt;
  picture.image.fill(QColor(0xF2, 0xF2, 0xF2));
  const QRgb frame = qRgb(0x80, 0x80, 0x80);
  for (int x = 0; x < drawn.width(); ++x) {
    picture.image.setPixel(x, 0, frame);
    picture.image.setPixel(x, drawn.height() - 1, frame);
  }
  for (int y = 0; y < drawn.height(); ++y) {
    picture.image.setPixel(0, y, frame);
    picture.image.setPixel(drawn.width() - 1, y, frame);
  }
  return picture;
}

// A goal replaces the natural size on its own axis only, then the scale applies: a goal of 1440
// twips is 96 pixels, and at 50 per cent it shows as 48. The result stays between 1 pixel and the
// side cap.
QSizeF PictureReader::displaySize(QSizeF natural) const {
  const double width = goalWidth_ > 0 ? goalWidth_ / 15.0 : natural.width();
  const double height = goalHeight_ > 0 ? goalHeight_ / 15.0 : natural.height();
  const double cap = limits::kMaxPictureSide;
  return QSizeF(std::clamp(width * scaleX_ / 100.0, 1.0, cap),
                std::clamp(height * scaleY_ / 100.0, 1.0, cap));
}

}  // namespace vorlux::rtf
