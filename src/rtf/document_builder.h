#pragma once
#include <QTextCursor>

#include "rtf_state.h"
#include "rtf_tables.h"

class QImage;
class QTextDocument;

// Writes runs of text, pictures and paragraph ends into a QTextDocument.
namespace vorlux::rtf {

class DocumentBuilder {
 public:
  DocumentBuilder(QTextDocument& document, const FontTable& fonts, const ColourTable& colours);

  void appendText(const QString& text, const CharState& chars);
  void appendImage(const QImage& image, QSizeF displaySize);
  // Gives the current paragraph its format and starts the next one.
  void endParagraph(const ParaState& para);
  // Formats the last paragraph; what follows \par at the very end is empty.
  void finish(const ParaState& para);

 private:
  QTextCharFormat charFormat(const CharState& chars) const;
  static QTextBlockFormat blockFormat(const ParaState& para);

  QTextDocument& document_;
  QTextCursor cursor_;
  const FontTable& fonts_;
  const ColourTable& colours_;
  int images_ = 0;
};

}  // namespace vorlux::rtf
