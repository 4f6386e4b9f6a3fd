#pragma once
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <optional>

// The data of one \pict group and the picture it holds.
namespace Rtf {

class PictureReader {
 public:
  enum class Kind { Unknown, Png, Jpeg, Other };

  void setKind(Kind kind) { kind_ = kind; }
  // \picw, \pich, \picwgoal, \pichgoal, \picscalex, \picscaley.
  void setProperty(QByteArrayView word, int value);
  void appendHex(QByteArrayView text);   // pairs of hex digits; other bytes ignored
  void appendRaw(QByteArrayView bytes);  // \bin data

  struct Picture {
    QImage image;
    QSizeF displaySize;  // pixels
  };
  // The picture when it is a PNG or JPEG within the size caps and has no
  // more than `pixelBudget` pixels.
  std::optional<Picture> finish(qint64 pixelBudget) const;

 private:
  bool room(qsizetype bytes);

  Kind kind_ = Kind::Unknown;
  QByteArray data_;
  int pendingNibble_ = -1;
  bool overflow_ = false;
  int goalWidth_ = 0, goalHeight_ = 0;  // twips
  int scaleX_ = 100, scaleY_ = 100;     // per cent
};

}  // namespace Rtf
