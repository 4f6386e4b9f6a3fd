/*
 * Runs RTF bytes through the reader into a new QTextDocument and gives tests simple ways to query
 * the outcome. Constructing the helper does the reading, so the status and the document are ready
 * at once and the lookups only walk blocks and fragments. The free functions serve picture tests:
 * one makes hex picture data to embed in RTF, the others find the image formats in a document and
 * fetch the image behind one.
 */
#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <optional>

#include "rtf/rtf_reader.h"

namespace vorlux {

// Reads RTF source into a fresh document and looks at what came out.
struct ReadDocument {
  QTextDocument document;
  rtf::ReadResult result;

  explicit ReadDocument(const QByteArray& rtf) { result = rtf::read(rtf, document); }

  QStringList paragraphs() const {
    QStringList list;
    // A QTextDocument has at least one block even when empty, so the list is never empty; an empty
    // document gives one empty string.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) list << b.text();
    return list;
  }
  QString text() const { return document.toPlainText(); }

  // The character format of the fragment that holds `needle`.
  std::optional<QTextCharFormat> formatOf(const QString& needle) const {
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        // The first match wins. Text that spans a change of format is split over fragments and is
        // not found, whereas blockOf searches the whole paragraph.
        if (it.fragment().text().contains(needle)) return it.fragment().charFormat();
      }
    }
    return std::nullopt;
  }
  std::optional<QTextBlockFormat> blockOf(const QString& needle) const {
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
      if (b.text().contains(needle)) return b.blockFormat();
    }
    return std::nullopt;
  }
};

// A 2 x 2 (or larger) picture in `format`, hex-encoded as RTF carries it:
// blue with a red pixel at (1, 1).
inline QByteArray pictureHex(const char* format, QSize size = {2, 2}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(0, 128, 255));
  // Needs a size of at least 2 x 2; the single odd pixel makes a flipped or shifted picture
  // detectable.
  image.setPixelColor(1, 1, QColor(255, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toHex();
}

inline QList<QTextImageFormat> imagesOf(const QTextDocument& document) {
  QList<QTextImageFormat> images;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.isImageFormat()) images << f.toImageFormat();
    }
  }
  return images;
}

// The format's name serves as the resource URL. If nothing is found under it, the conversion gives
// a null QImage.
inline QImage imageResource(const QTextDocument& document, const QTextImageFormat& format) {
  return document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
}

}  // namespace vorlux
