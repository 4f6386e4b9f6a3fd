#pragma once
#include <optional>
#include <vector>

#include "destinations.h"
#include "document_builder.h"
#include "picture_reader.h"
#include "rtf_limits.h"
#include "rtf_reader.h"
#include "rtf_state.h"
#include "rtf_tables.h"
#include "rtf_tokenizer.h"

namespace vorlux::rtf {

// One reading of one document: the group stack, the tables, the text in
// progress. Everything it does is driven by the tokens, one at a time.
class Parser {
 public:
  Parser(QByteArrayView input, QTextDocument& document);
  ReadResult run();

 private:
  GroupState& state() { return stack_.back(); }

  void groupStart();
  void groupEnd();
  void controlWord(const Token& token);
  void controlSymbol(char symbol);
  void text(QByteArrayView bytes);
  void hexByte(uint8_t byte);
  void openDestination(DestinationWord word);
  void documentWord(QByteArrayView word, const Token& token);
  void fontTableWord(QByteArrayView word, int value);
  void pictureWord(QByteArrayView word, int value);
  void listMarkerWord(QByteArrayView word, int value);
  bool tableWord(QByteArrayView word, int value);
  void placePicture();

  // Text for the current destination.
  void put(char16_t c);
  void putForTextBytes(QByteArrayView bytes);
  char16_t decode(uint8_t byte) const;
  void appendChar(char16_t c, const CharState& chars);
  void writeListMarker();
  void flush();
  void endParagraph();
  void endRow();
  void commitFont();

  Tokenizer tokens_;
  FontTable fonts_;
  ColourTable colours_;
  DocumentBuilder builder_;
  std::vector<GroupState> stack_;
  ParaState lastPara_;
  int overflowDepth_ = 0;
  bool damaged_ = false;
  bool finished_ = false;

  int documentCodePage_ = 1252;
  int defaultFont_ = -1;
  int unicodeSkipLeft_ = 0;
  PendingFont pendingFont_;

  QString pendingText_;
  CharState pendingChars_;

  std::optional<PictureReader> picture_;
  int pictures_ = 0;
  int placeholders_ = 0;
  qint64 pictureBudget_ = limits::kMaxDocumentPicturePixels;

  ListMarker pendingMarker_;
  bool markerWritten_ = false;  // this paragraph has its marker text
  bool previousNumbered_ = false;
  int listCounter_ = 0;

  // The table row being read: its cells' right edges (\cellx) and the gap
  // inside each cell (\trgaph), in twips; the tabs that separate the cells
  // ended so far from the next cell's text.
  std::vector<int> rowCells_;
  int cellGap_ = 0;
  int owedCellTabs_ = 0;
};

}  // namespace vorlux::rtf
