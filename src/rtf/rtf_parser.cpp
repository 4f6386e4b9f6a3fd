/*
 * Turns the tokens of one RTF document into text, paragraphs and pictures for a document builder.
 * An opening brace pushes a copy of the current group state and a closing brace pops it, so a
 * formatting change ends with its group. The destination in the top state decides what words and
 * bytes mean: table entries, picture data, parts of a list marker or body text. Body characters go
 * through put() and appendChar() into a run of one format, which flush() hands over; that must
 * happen before a picture or paragraph end, or the content would change order.
 */
#include "rtf_parser.h"

#include <algorithm>
#include <utility>

#include "formatting_words.h"
#include "list_markers.h"
#include "rtf_limits.h"

namespace vorlux::rtf {
namespace {

// A run in pendingText_ goes to the builder once it has this many UTF-16 units. A low surrogate
// may still join a full run and make it one longer.
constexpr qsizetype kFlushLength = 4096;
// Given to put(): writes only what must precede any content (a list marker,
// the tabs of cells ended before).
constexpr char16_t kNoCharacter = u'\0';

}  // namespace

Parser::Parser(QByteArrayView input, QTextDocument& document)
    : tokens_(input), builder_(document, fonts_, colours_) {}

// Reads until the input ends or the outermost group closes. If a group is still open at the end,
// the text read so far is kept and the result is Partial, but a picture still being read is not
// placed.
ReadResult Parser::run() {
  while (!finished_) {
    const Token token = tokens_.next();
    switch (token.kind) {
      case Token::Kind::End:
        finished_ = true;
        break;
      case Token::Kind::GroupStart:
        groupStart();
        break;
      case Token::Kind::GroupEnd:
        groupEnd();
        break;
      case Token::Kind::ControlWord:
        controlWord(token);
        break;
      case Token::Kind::ControlSymbol:
        controlSymbol(token.symbol);
        break;
      case Token::Kind::HexByte:
        hexByte(token.byte);
        break;
      case Token::Kind::Text:
        text(token.text);
        break;
    }
  }
  if (!stack_.empty()) {
    damaged_ = true;  // the file ended inside a group
    lastPara_ = state().para;
  }
  // flush() needs only pendingText_ and pendingChars_, so it works even when the group stack is
  // already empty.
  flush();
  builder_.finish(lastPara_);
  return {damaged_ ? ReadStatus::Partial : ReadStatus::Complete, pictures_, placeholders_};
}

void Parser::groupStart() {
  unicodeSkipLeft_ = 0;
  if (overflowDepth_ > 0 || static_cast<int>(stack_.size()) >= limits::kMaxGroupDepth) {
    ++overflowDepth_;  // too deep: read to its end and drop it
    damaged_ = true;
    return;
  }
  if (stack_.empty()) {
    stack_.emplace_back();
    return;
  }
  // The copy carries destination and formatting inwards. The flags are cleared, or the first inner
  // closing brace would place the picture or hand over the marker before its owner is complete.
  GroupState inner = state();
  inner.starred = false;
  inner.ownsPicture = false;
  inner.ownsMarker = false;
  stack_.push_back(std::move(inner));
}

void Parser::groupEnd() {
  unicodeSkipLeft_ = 0;
  // Dropped groups are counted down first, so a brace pops stack_ only if its partner was pushed.
  // With 256 groups open, two more raise overflowDepth_ to 2 and their two closing braces bring it
  // back to 0.
  if (overflowDepth_ > 0) {
    --overflowDepth_;
    return;
  }
  if (stack_.empty()) return;
  // What the closing group owns is placed while its state is still there:
  // the outermost group may hold a picture too.
  if (state().destination == Destination::FontTable) commitFont();
  if (state().ownsPicture) placePicture();
  const GroupState closing = std::move(stack_.back());
  stack_.pop_back();

  // The marker describes the paragraph around the \pn group, so it goes to the enclosing state.
  // Set before the pop, it would vanish with the closing group.
  if (closing.ownsMarker && !stack_.empty()) state().para.marker = pendingMarker_;
  if (stack_.empty()) {
    lastPara_ = closing.para;
    finished_ = true;  // whatever follows the document's closing brace is not part of it
  }
}

void Parser::placePicture() {
  if (!picture_) return;
  // A hidden picture is dropped before it is decoded, so it uses up neither the pixel budget nor
  // the picture count.
  if (state().chars.hidden) {
    picture_.reset();
    return;
  }
  if (auto picture = picture_->finish(pictureBudget_)) {
    // The budget is shared by all pictures of the document: after one of 4000 by 3000, 33554432 -
    // 12000000 = 21554432 pixels are left. The cast makes the product 64-bit.
    pictureBudget_ -= qint64(picture->image.width()) * picture->image.height();
    // The picture stands in the text: a list marker or owed cell tabs come first.
    state().destination = Destination::Text;
    put(kNoCharacter);
    // Text still waiting in pendingText_ stands before the picture and would otherwise land after
    // it.
    flush();
    builder_.appendImage(picture->image, picture->displaySize);
    ++pictures_;
    if (picture->placeholder) ++placeholders_;
  }
  picture_.reset();
}

void Parser::controlWord(const Token& token) {
  const QByteArrayView word = token.text;
  const int value = token.parameter;

  if (word == "bin") {
    // Raw bytes follow: take them whole so braces inside are not read as
    // groups, also in groups nested too deep to be read.
    const QByteArrayView raw = tokens_.takeRaw(token.hasParameter ? std::max(value, 0) : 0);
    if (stack_.empty() || overflowDepth_ > 0) return;
    if (state().destination == Destination::Picture && picture_) picture_->appendRaw(raw);
    if (unicodeSkipLeft_ > 0) --unicodeSkipLeft_;
    return;
  }
  if (stack_.empty() || overflowDepth_ > 0) return;
  // As part of a skipped fallback, a whole control word counts as one character and has no effect.
  if (unicodeSkipLeft_ > 0) {
    --unicodeSkipLeft_;
    return;
  }
  const bool starred = state().starred;
  // \* concerns only the word right after it, so the flag is cleared before that word is looked
  // at. A destination we know opens as usual, starred or not.
  state().starred = false;

  const Destination d = state().destination;
  if (auto destination = destinationWord(word)) {
    openDestination(*destination);
    return;
  }
  if (starred) {
    state().destination = Destination::Skip;  // an optional destination we do not know
    return;
  }
  switch (d) {
    case Destination::Skip:
    case Destination::ObjectSkip:
    case Destination::UnicodeSkip:
      return;
    case Destination::FontTable:
      fontTableWord(word, value);
      return;
    case Destination::ColourTable:
      if (word == "red" || word == "green" || word == "blue") colours_.setComponent(word[0], value);
      return;
    case Destination::Picture:
      pictureWord(word, value);
      return;
    case Destination::ListMarker:
      listMarkerWord(word, value);
      return;
    case Destination::Text:
    case Destination::MarkerBefore:
    case Destination::MarkerAfter:
      documentWord(word, token);
      return;
  }
}

void Parser::documentWord(QByteArrayView word, const Token& token) {
  const int value = token.parameter;
  GroupState& s = state();
  if (word == "u") {
    if (!token.hasParameter || value < -32768 || value > 65535) return;
    // Code units above 32767 may come as negative 16-bit numbers: -3913 becomes 65536 - 3913 =
    // 61623, which is U+F0B7.
    put(static_cast<char16_t>(value < 0 ? value + 65536 : value));
    unicodeSkipLeft_ = s.unicodeSkip;
  } else if (word == "uc") {
    s.unicodeSkip = std::clamp(value, 0, limits::kMaxUnicodeSkip);
  } else if (word == "par" && s.para.inTable && !rowCells_.empty()) {
    put(0x2028);  // a cell's paragraphs stay in their row, one line each
  } else if (word == "par" || word == "sect" || word == "page") {
    endParagraph();
  } else if (tableWord(word, value)) {
  } else if (word == "pard") {
    s.para = ParaState{};
  } else if (word == "plain") {
    s.chars = CharState{};
    // A fresh CharState has font -1, so the document's default must be put back by hand.
    s.chars.font = defaultFont_;
  } else if (word == "ansi") {
    documentCodePage_ = 1252;
  } else if (word == "pc") {
    documentCodePage_ = 437;
  } else if (word == "pca") {
    documentCodePage_ = 850;
  } else if (word == "mac") {
    documentCodePage_ = 10000;
  } else if (word == "ansicpg") {
    if (value > 0 && value <= 65535) documentCodePage_ = value;
  } else if (word == "deff") {
    defaultFont_ = std::max(value, 0);
    if (s.chars.font < 0) s.chars.font = defaultFont_;
  } else if (applyCharacterWord(word, token.hasParameter, value, s.chars)) {
  } else if (applyParagraphWord(word, value, s.para)) {
  } else if (const char16_t c = specialCharacter(word)) {
    put(c);
  }
}

// Rows become paragraphs whose cells are separated by tabs, with a tab stop
// where each cell begins: the columns line up and long cells stay readable.
bool Parser::tableWord(QByteArrayView word, int value) {
  if (word == "trowd") {
    rowCells_.clear();
    cellGap_ = 0;
  } else if (word == "cellx") {
    // Cells past the cap get no tab stop, but their text and the tabs between them are still
    // written.
    if (rowCells_.size() < size_t(limits::kMaxTableCells)) {
      rowCells_.push_back(std::clamp(value, 0, limits::kMaxIndentTwips));
    }
  } else if (word == "trgaph") {
    cellGap_ = std::clamp(value, 0, limits::kMaxIndentTwips);
  } else if (word == "cell") {
    // The tab is owed until more text comes, so empty cells at the end of a row leave none: a\cell
    // b\cell\row gives a, one tab and b.
    if (state().destination == Destination::Text) ++owedCellTabs_;
  } else if (word == "row") {
    endRow();
  } else {
    return false;
  }
  return true;
}

void Parser::endRow() {
  if (state().destination != Destination::Text) return;
  owedCellTabs_ = 0;  // the cells after the last text are empty
  std::vector<int> stops;
  // The last right edge begins no cell and is left out: edges 2000, 4000 and 6000 with a gap of
  // 100 give stops at 2100 and 4100. Writing i + 1 keeps an empty row from wrapping below zero.
  for (size_t i = 0; i + 1 < rowCells_.size(); ++i) stops.push_back(rowCells_[i] + cellGap_);
  // The stops belong to this row's paragraph alone. The group's own stops are put back afterwards,
  // so later paragraphs do not inherit the columns.
  const std::vector<int> kept = std::exchange(state().para.cellStopsTwips, stops);
  endParagraph();
  state().para.cellStopsTwips = kept;
}

void Parser::fontTableWord(QByteArrayView word, int value) {
  if (word == "f") {
    commitFont();  // an entry without its ';'
    pendingFont_.number = std::max(value, 0);
  } else if (word == "fcharset") {
    pendingFont_.charset = value;
  } else if (word == "cpg") {
    pendingFont_.codePage = std::clamp(value, 0, 65535);
  }
}

// picture_ holds a value here: Destination::Picture is set only together with it, and it is reset
// only when the owning group closes.
void Parser::pictureWord(QByteArrayView word, int value) {
  using K = PictureReader::Kind;
  if (word == "pngblip") {
    picture_->setKind(K::Png);
  } else if (word == "jpegblip") {
    picture_->setKind(K::Jpeg);
  } else if (word == "dibitmap") {
    picture_->setKind(K::Dib);
  } else if (word == "wmetafile" || word == "emfblip" || word == "pmmetafile") {
    picture_->setKind(K::Metafile);
  } else if (word == "macpict" || word == "wbitmap") {
    picture_->setKind(K::Bitmap);
  } else {
    picture_->setProperty(word, value);
  }
}

void Parser::listMarkerWord(QByteArrayView word, int value) {
  using S = ListMarker::Style;
  ListMarker& m = pendingMarker_;
  // Once the marker is a bullet, the number style words no longer change it, so \pnlvlblt\pndec
  // stays a bullet.
  const bool bullet = m.style == S::Bullet;
  if (word == "pnlvlblt") {
    m.style = S::Bullet;
  } else if (word == "pnlvlbody" || word == "pnlvl") {
    // Only a marker without a style becomes decimal: \pnucrm\pnlvlbody keeps its upper-case roman
    // numbers.
    if (m.style == S::None) m.style = S::Decimal;
  } else if (word == "pnlvlcont") {
    m.style = S::None;
  } else if (word == "pndec" && !bullet) {
    m.style = S::Decimal;
  } else if (word == "pnlcltr" && !bullet) {
    m.style = S::LowerLetter;
  } else if (word == "pnucltr" && !bullet) {
    m.style = S::UpperLetter;
  } else if (word == "pnlcrm" && !bullet) {
    m.style = S::LowerRoman;
  } else if (word == "pnucrm" && !bullet) {
    m.style = S::UpperRoman;
  } else if (word == "pnstart") {
    m.start = std::clamp(value, 0, 32767);
  } else if (word == "pnf") {
    m.font = std::max(value, 0);
  }
}

// Changes the destination of the current group only, so its closing brace brings the outer one
// back.
void Parser::openDestination(DestinationWord word) {
  using W = DestinationWord;
  GroupState& s = state();
  const Destination d = s.destination;
  // Inside skipped text only the words that lead back out count.
  if (d == Destination::ObjectSkip) {
    // The group that opened the object saved its destination in resume, and inner groups copied
    // it. In {\object{\result x}} inside body text, x therefore goes to Text again.
    if (word == W::ObjectResult) s.destination = s.resume;
    return;
  }
  if (d == Destination::UnicodeSkip) {
    if (word == W::UnicodeText) s.destination = s.resume;
    return;
  }
  if (d == Destination::Skip) return;

  switch (word) {
    case W::FontTable:
      s.destination = Destination::FontTable;
      pendingFont_ = {};
      break;
    case W::ColourTable:
      s.destination = Destination::ColourTable;
      break;
    case W::Picture:
      // One picture is read at a time, and only from body text. Past the cap the group is skipped
      // instead, so its hex digits do not show up as text.
      if (d == Destination::Text && !picture_ && pictures_ < limits::kMaxPictures) {
        picture_.emplace();
        s.ownsPicture = true;
        s.destination = Destination::Picture;
      } else {
        s.destination = Destination::Skip;
      }
      break;
    case W::Skipped:
      s.destination = Destination::Skip;
      break;
    case W::PassThrough:
      break;
    case W::ListText:
      markerWritten_ = true;  // the writer spelt the marker out; it is shown as written
      break;
    case W::ListMarker:
      if (d == Destination::Text) {
        // The marker is kept outside the group states because the text before and after the number
        // is read in inner groups, whose states are lost when they close.
        pendingMarker_ = {};
        s.ownsMarker = true;
        s.destination = Destination::ListMarker;
      } else {
        s.destination = Destination::Skip;
      }
      break;
    case W::MarkerBefore:
    case W::MarkerAfter:
      if (d == Destination::ListMarker) {
        s.destination =
            word == W::MarkerBefore ? Destination::MarkerBefore : Destination::MarkerAfter;
      } else {
        s.destination = Destination::Skip;
      }
      break;
    case W::Object:
      s.resume = d;
      s.destination = Destination::ObjectSkip;
      break;
    case W::UnicodeAlternative:
      s.resume = d;
      s.destination = Destination::UnicodeSkip;
      break;
    // Outside skipped text these words change nothing, and what follows goes to the current
    // destination.
    case W::ObjectResult:
    case W::UnicodeText:
      break;
  }
}

void Parser::controlSymbol(char symbol) {
  if (stack_.empty() || overflowDepth_ > 0) return;
  if (unicodeSkipLeft_ > 0) {
    --unicodeSkipLeft_;
    return;
  }
  switch (symbol) {
    case '*':
      state().starred = true;
      return;
    case '\\':
    case '{':
    case '}': {
      const char c = symbol;
      // An escaped brace or backslash takes the way of plain bytes, so the destination decides
      // what becomes of it.
      putForTextBytes(QByteArrayView(&c, 1));
      return;
    }
    case '~':
      put(0x00A0);
      return;
    case '-':
      put(0x00AD);
      return;
    case '_':
      put(0x2011);
      return;
    default:
      return;
  }
}

void Parser::text(QByteArrayView bytes) {
  if (stack_.empty() || overflowDepth_ > 0) return;
  if (unicodeSkipLeft_ > 0) {
    // A skip longer than this run carries over to the next token; a shorter one leaves the rest of
    // the run to be shown.
    const qsizetype n = std::min<qsizetype>(unicodeSkipLeft_, bytes.size());
    unicodeSkipLeft_ -= static_cast<int>(n);
    bytes = bytes.sliced(n);
  }
  if (!bytes.isEmpty()) putForTextBytes(bytes);
}

void Parser::hexByte(uint8_t byte) {
  if (stack_.empty() || overflowDepth_ > 0) return;
  if (unicodeSkipLeft_ > 0) {
    --unicodeSkipLeft_;
    return;
  }
  const char c = static_cast<char>(byte);
  if (state().destination == Destination::FontTable) {
    // Added to the name directly, so an escaped ';' is part of the name and does not end the
    // entry.
    pendingFont_.appendName(QByteArrayView(&c, 1));
  } else if (state().destination != Destination::Picture) {
    put(decode(byte));
  }
}

// Plain bytes: table syntax in the tables, hex digits in a picture, text elsewhere.
void Parser::putForTextBytes(QByteArrayView bytes) {
  switch (state().destination) {
    case Destination::FontTable:
      for (char c : bytes) {
        if (c == ';') {
          commitFont();
        } else if (!pendingFont_.isEmpty()) {
          pendingFont_.appendName(QByteArrayView(&c, 1));
        }
      }
      return;
    case Destination::ColourTable:
      for (char c : bytes) {
        if (c == ';') colours_.endEntry();
      }
      return;
    case Destination::Picture:
      if (picture_) picture_->appendHex(bytes);
      return;
    default:
      for (char c : bytes) {
        // char may be signed, and bytes from 0x80 up would then be negative and fail the test for
        // printable ones below.
        const auto b = static_cast<uint8_t>(c);
        if (b == '\t') {
          put(u'\t');
        } else if (b >= 0x20) {
          put(decode(b));
        }
      }
      return;
  }
}

char16_t Parser::decode(uint8_t byte) const {
  const GroupState& s = stack_.back();
  const bool inMarker =
      s.destination == Destination::MarkerBefore || s.destination == Destination::MarkerAfter;
  // Fonts are tried in order: the marker's own inside marker text, the group's, then the document
  // default. Font 0 is a valid number, so "none" is tested as negative.
  int font = inMarker && pendingMarker_.font >= 0 ? pendingMarker_.font : s.chars.font;
  if (font < 0) font = defaultFont_;
  if (const FontEntry* entry = fonts_.find(font)) {
    // A symbol font comes before any code page, because its bytes stand for signs and not letters.
    if (entry->symbol != SymbolFont::None) return decodeSymbol(entry->symbol, byte);
    if (entry->codePage > 0) return decodeByte(entry->codePage, byte);
  }
  return decodeByte(documentCodePage_, byte);
}

void Parser::put(char16_t c) {
  GroupState& s = state();
  switch (s.destination) {
    case Destination::Text:
      // Hidden text leaves before the marker and the owed tabs are written, so it cannot bring
      // them out by itself.
      if (s.chars.hidden) return;
      writeListMarker();
      for (; owedCellTabs_ > 0; --owedCellTabs_) appendChar(u'\t', s.chars);
      if (c != kNoCharacter) appendChar(c, s.chars);
      return;
    case Destination::MarkerBefore:
    case Destination::MarkerAfter: {
      QString& text =
          s.destination == Destination::MarkerBefore ? pendingMarker_.before : pendingMarker_.after;
      if (text.size() < limits::kMaxListMarkerLength) text += QChar(c);
      return;
    }
    default:
      return;
  }
}

// An old-style list paragraph whose writer left the marker to the reader.
void Parser::writeListMarker() {
  const ListMarker& marker = state().para.marker;
  if (markerWritten_ || marker.style == ListMarker::Style::None) return;
  markerWritten_ = true;
  // A numbered paragraph right after another goes on counting, otherwise the count begins at
  // start: with start 3, three in a row get 3, 4 and 5.
  listCounter_ = previousNumbered_ ? listCounter_ + 1 : marker.start;
  CharState chars = state().chars;
  if (marker.font >= 0) chars.font = marker.font;
  for (QChar c : listMarkerText(marker, listCounter_)) appendChar(c.unicode(), chars);
  appendChar(u'\t', state().chars);
}

void Parser::appendChar(char16_t c, const CharState& chars) {
  // A surrogate pair is never split (by the length limit or a change of
  // format), or both halves would show as replacement characters.
  if (!pendingText_.isEmpty() && pendingText_.back().isHighSurrogate() &&
      QChar::isLowSurrogate(c)) {
    pendingText_ += QChar(c);
    return;
  }
  if (!pendingText_.isEmpty() &&
      (!(chars == pendingChars_) || pendingText_.size() >= kFlushLength)) {
    flush();
  }
  // Set only after the flush above, which still needs the format of the old run.
  pendingChars_ = chars;
  pendingText_ += QChar(c);
}

void Parser::flush() {
  if (pendingText_.isEmpty()) return;
  // \u can leave half a surrogate pair; show it as a replacement character.
  for (qsizetype i = 0; i < pendingText_.size(); ++i) {
    const QChar c = pendingText_.at(i);
    if (c.isHighSurrogate() && i + 1 < pendingText_.size() &&
        pendingText_.at(i + 1).isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate()) {
      pendingText_[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  builder_.appendText(pendingText_, pendingChars_);
  pendingText_.clear();
}

void Parser::endParagraph() {
  // Paragraph ends inside marker text are ignored; they would cut the body paragraph in two.
  if (state().destination != Destination::Text) return;
  flush();
  builder_.endParagraph(state().para);
  // Must be worked out before markerWritten_ is cleared. A paragraph that got no marker makes the
  // next numbered one start afresh.
  previousNumbered_ = markerWritten_ && isNumbered(state().para.marker);
  markerWritten_ = false;
}

void Parser::commitFont() {
  // Called at ';', at the next \f and when a font table group closes. The reset below makes a
  // repeated call do nothing.
  if (pendingFont_.isEmpty()) return;
  fonts_.add(pendingFont_.number, pendingFont_.finish(documentCodePage_));
  pendingFont_ = {};
}

}  // namespace vorlux::rtf
