#pragma once
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <optional>

// The data of one \pict group and the picture it holds.
namespace vorlux::rtf {

class PictureReader {
 public:
  enum class Kind {
    Unknown,
    Png,
    Jpeg,
    Dib,       // a device-independent bitmap: a BMP file without its file header
    Metafile,  // drawing commands we do not play; shown as a placeholder
    Bitmap,    // a device-dependent bitmap, unreadable without its device; a placeholder
  };

  void setKind(Kind kind) { kind_ = kind; }
  // \picw, \pich, \picwgoal, \pichgoal, \picscalex, \picscaley.
  void setProperty(QByteArrayView word, int value);
  void appendHex(QByteArrayView text);   // pairs of hex digits; other bytes ignored
  void appendRaw(QByteArrayView bytes);  // \bin data

  struct Picture {
    QImage image;
    QSizeF displaySize;  // pixels
    bool placeholder = false;
  };
  // The picture when it is a PNG, JPEG or DIB within the size caps and has no
  // more than `pixelBudget` pixels; a framed empty box of the picture's size
  // for the kinds we cannot draw.
  std::optional<Picture> finish(qint64 pixelBudget) const;

 private:
  bool keepsData() const { return kind_ == Kind::Png || kind_ == Kind::Jpeg || kind_ == Kind::Dib; }
  bool room(qsizetype bytes);
  std::optional<Picture> decoded(qint64 pixelBudget) const;
  std::optional<Picture> placeholder(qint64 pixelBudget) const;
  QSizeF displaySize(QSizeF natural) const;

  Kind kind_ = Kind::Unknown;
  QByteArray data_;
  int pendingNibble_ = -1;
  bool overflow_ = false;
  int width_ = 0, height_ = 0;          // \picw, \pich: pixels, or 0.01 mm for metafiles
  int goalWidth_ = 0, goalHeight_ = 0;  // twips
  int scaleX_ = 100, scaleY_ = 100;     // per cent
};

}  // namespace vorlux::rtf
