/*
 * Appends to a QTextDocument through one cursor that stays at the insertion point. Text and
 * pictures go into the current block; endParagraph formats that block and opens another, and
 * finish formats the last one without opening more. Character and block formats are built afresh
 * from the RTF state on each call, with font and colour numbers looked up in the tables at that
 * moment.
 */
#include "document_builder.h"

#include <QImage>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace vorlux::rtf {
namespace {

// 1440 twips to the inch at 96 pixels to the inch: 720 twips become 48 pixels.
double twipsToPixels(int twips) { return twips / 15.0; }

}  // namespace

// The document and both tables are held by reference and must outlive the builder. Entries added
// to the tables later are seen by the text appended after them.
DocumentBuilder::DocumentBuilder(QTextDocument& document, const FontTable& fonts,
                                 const ColourTable& colours)
    : document_(document), cursor_(&document), fonts_(fonts), colours_(colours) {
  cursor_.movePosition(QTextCursor::End);
}

void DocumentBuilder::appendText(const QString& text, const CharState& chars) {
  if (!text.isEmpty()) cursor_.insertText(text, charFormat(chars));
}

void DocumentBuilder::appendImage(const QImage& image, QSizeF displaySize) {
  // The counter gives each picture of this builder its own name. The resource and the image format
  // must carry the same name, as that is how the document finds the picture to draw.
  const QUrl name(QStringLiteral("rtf-picture:%1").arg(++images_));
  document_.addResource(QTextDocument::ImageResource, name, image);
  QTextImageFormat format;
  format.setName(name.toString());
  format.setWidth(displaySize.width());
  format.setHeight(displaySize.height());
  cursor_.insertImage(format);
}

void DocumentBuilder::endParagraph(const ParaState& para) {
  cursor_.setBlockFormat(blockFormat(para));
  // The new block starts with the same format, and keeps it until its own endParagraph or finish
  // replaces it.
  cursor_.insertBlock(blockFormat(para));
}

void DocumentBuilder::finish(const ParaState& para) { cursor_.setBlockFormat(blockFormat(para)); }

QTextCharFormat DocumentBuilder::charFormat(const CharState& chars) const {
  QTextCharFormat format;
  // Symbol fonts are read as Unicode already; their own glyphs would be wrong.
  if (const FontEntry* font = fonts_.find(chars.font);
      font && !font->name.isEmpty() && font->symbol == SymbolFont::None) {
    format.setFontFamilies({font->name});
  }
  // RTF counts font sizes in half points: 24 is 12 pt.
  format.setFontPointSize(chars.halfPoints / 2.0);
  format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(chars.italic);
  format.setFontUnderline(chars.underline);
  format.setFontStrikeOut(chars.strike);
  // Index 0 stands for the automatic colour, so no brush is set and the document's default shows.
  // An index the table lacks ends the same way.
  if (chars.colour > 0) {
    if (auto colour = colours_.find(chars.colour)) format.setForeground(*colour);
  }
  if (chars.highlight > 0) {
    if (auto colour = colours_.find(chars.highlight)) format.setBackground(*colour);
  }
  if (chars.position == VerticalPosition::Superscript) {
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  } else if (chars.position == VerticalPosition::Subscript) {
    format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  }
  return format;
}

QTextBlockFormat DocumentBuilder::blockFormat(const ParaState& para) {
  QTextBlockFormat format;
  format.setAlignment(para.alignment);
  format.setLeftMargin(twipsToPixels(para.leftTwips));
  format.setRightMargin(twipsToPixels(para.rightTwips));
  format.setTextIndent(twipsToPixels(para.firstLineTwips));
  format.setTopMargin(twipsToPixels(para.beforeTwips));
  format.setBottomMargin(twipsToPixels(para.afterTwips));
  // Qt measures tab stops from where the first line starts.
  const int lineStart = para.leftTwips + para.firstLineTwips;
  QList<QTextOption::Tab> tabs;
  if (para.firstLineTwips < 0) {
    // A hanging indent: the marker's tab reaches the text's left edge.
    tabs << QTextOption::Tab(twipsToPixels(-para.firstLineTwips), QTextOption::LeftTab);
  }
  // A table row: one tab stop where each further cell begins, so the cells of
  // every row line up in columns.
  for (int stop : para.cellStopsTwips) {
    // With a left indent of 720 and a first line of -360 the line starts at 360: the hanging tab
    // lies 360 twips on (24 pixels), and a cell stop at 2880 becomes 2520 (168 pixels).
    const int at = stop - lineStart;
    // Drops stops at or before the line start and those not beyond the last tab kept, so the
    // positions rise strictly.
    if (at > 0 && (tabs.isEmpty() || twipsToPixels(at) > tabs.back().position)) {
      tabs << QTextOption::Tab(twipsToPixels(at), QTextOption::LeftTab);
    }
  }
  if (!tabs.isEmpty()) format.setTabPositions(tabs);
  return format;
}

}  // namespace vorlux::rtf
