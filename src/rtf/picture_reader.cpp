#include "picture_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

#include "rtf_limits.h"

namespace Rtf {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void PictureReader::setProperty(QByteArrayView word, int value) {
  const int twips = std::clamp(value, 0, Limits::kMaxPictureSide * 15);
  const int scale = std::clamp(value, 1, 1000);
  if (word == "picwgoal") goalWidth_ = twips;
  if (word == "pichgoal") goalHeight_ = twips;
  if (word == "picscalex") scaleX_ = scale;
  if (word == "picscaley") scaleY_ = scale;
}

bool PictureReader::room(qsizetype bytes) {
  if (overflow_ || data_.size() + bytes > Limits::kMaxPictureBytes) {
    overflow_ = true;
    return false;
  }
  return true;
}

void PictureReader::appendHex(QByteArrayView text) {
  if (kind_ == Kind::Other || overflow_) return;  // not kept: never shown
  if (!room(text.size() / 2 + 1)) return;
  for (char c : text) {
    const int v = hexValue(c);
    if (v < 0) continue;
    if (pendingNibble_ < 0) {
      pendingNibble_ = v;
    } else {
      data_.append(static_cast<char>(pendingNibble_ * 16 + v));
      pendingNibble_ = -1;
    }
  }
}

void PictureReader::appendRaw(QByteArrayView bytes) {
  if (kind_ == Kind::Other || overflow_) return;
  if (room(bytes.size())) data_.append(bytes);
}

std::optional<PictureReader::Picture> PictureReader::finish(qint64 pixelBudget) const {
  if (overflow_ || data_.isEmpty() || (kind_ != Kind::Png && kind_ != Kind::Jpeg)) {
    return std::nullopt;
  }
  QByteArray bytes = data_;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, kind_ == Kind::Png ? "png" : "jpeg");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > Limits::kMaxPictureSide ||
      size.height() > Limits::kMaxPictureSide ||
      qint64(size.width()) * size.height() > std::min(Limits::kMaxPicturePixels, pixelBudget)) {
    return std::nullopt;
  }
  Picture picture;
  if (!reader.read(&picture.image) || picture.image.isNull()) return std::nullopt;

  const double width = goalWidth_ > 0 ? goalWidth_ / 15.0 : picture.image.width();
  const double height = goalHeight_ > 0 ? goalHeight_ / 15.0 : picture.image.height();
  const double cap = Limits::kMaxPictureSide;
  picture.displaySize = QSizeF(std::clamp(width * scaleX_ / 100.0, 1.0, cap),
                               std::clamp(height * scaleY_ / 100.0, 1.0, cap));
  return picture;
}

}  // namespace Rtf
