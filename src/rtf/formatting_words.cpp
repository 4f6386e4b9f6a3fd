/*
 * Translates RTF formatting words into changes of the character or paragraph state, and named
 * characters into Unicode. Each function compares the word with those it knows and reports a miss,
 * leaving the state untouched, so a caller can offer the word elsewhere. Numeric parameters are
 * limited before they are stored, so the state holds no extreme indents, spacings or font sizes
 * from the input.
 */
#include "formatting_words.h"

#include <algorithm>

#include "rtf_limits.h"

namespace vorlux::rtf {
namespace {

// Negative values are kept within the same limit, since a hanging indent needs a negative first
// line; spacing below stops at 0.
int indent(int twips) {
  return std::clamp(twips, -limits::kMaxIndentTwips, limits::kMaxIndentTwips);
}
int spacing(int twips) { return std::clamp(twips, 0, limits::kMaxSpacingTwips); }

}  // namespace

bool applyCharacterWord(QByteArrayView word, bool hasValue, int value, CharState& chars) {
  const bool on = !hasValue || value != 0;  // "\b" and "\b1" switch on, "\b0" off
  if (word == "b") {
    chars.bold = on;
  } else if (word == "i") {
    chars.italic = on;
  } else if (word == "ulnone") {
    chars.underline = false;
  } else if (word == "ulc") {
    // underline colour: not shown
  } else if (word.startsWith("ul")) {
    chars.underline = on;  // \ul, \uld, \uldb, \ulw, \ulwave ...
  } else if (word == "strike" || word == "striked") {
    chars.strike = on;
  } else if (word == "fs") {
    // \fs without a number means 24 half points, which is 12 pt.
    chars.halfPoints =
        std::clamp(hasValue ? value : 24, limits::kMinHalfPoints, limits::kMaxHalfPoints);
  } else if (word == "f") {
    // A negative index becomes 0, so the tables are not asked for entries below zero.
    chars.font = std::max(value, 0);
  } else if (word == "cf") {
    chars.colour = std::max(value, 0);
  } else if (word == "highlight" || word == "cb" || word == "chcbpat") {
    // The three background words share one field, so the last one read wins.
    chars.highlight = std::max(value, 0);
  } else if (word == "v") {
    chars.hidden = on;
  } else if (word == "super") {
    // Raised and lowered text share one field: \sub after \super replaces it, and \nosupersub ends
    // either.
    chars.position = VerticalPosition::Superscript;
  } else if (word == "sub") {
    chars.position = VerticalPosition::Subscript;
  } else if (word == "nosupersub") {
    chars.position = VerticalPosition::Baseline;
  } else {
    return false;
  }
  return true;
}

bool applyParagraphWord(QByteArrayView word, int value, ParaState& para) {
  if (word == "ql") {
    para.alignment = Qt::AlignLeft;
  } else if (word == "qc") {
    para.alignment = Qt::AlignHCenter;
  } else if (word == "qr") {
    para.alignment = Qt::AlignRight;
  } else if (word == "qj" || word == "qd") {
    // Distributed text (\qd) is shown as justified.
    para.alignment = Qt::AlignJustify;
  } else if (word == "li") {
    para.leftTwips = indent(value);
  } else if (word == "ri") {
    para.rightTwips = indent(value);
  } else if (word == "fi") {
    para.firstLineTwips = indent(value);
  } else if (word == "sb") {
    para.beforeTwips = spacing(value);
  } else if (word == "sa") {
    para.afterTwips = spacing(value);
  } else if (word == "intbl") {
    // No word handled here clears this flag again.
    para.inTable = true;
  } else {
    return false;
  }
  return true;
}

char16_t specialCharacter(QByteArrayView word) {
  // 0x2028 is Unicode's line separator, which breaks the line inside a paragraph. Nested cells and
  // rows become tabs and line breaks, so a nested table stays within its outer cell's text.
  static const struct {
    const char* word;
    char16_t character;
  } table[] = {
      {"tab", u'\t'},        {"line", 0x2028},    {"emdash", 0x2014},  {"endash", 0x2013},
      {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
      {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
      {"nestcell", u'\t'},   {"nestrow", 0x2028},
  };
  for (const auto& entry : table) {
    if (word == entry.word) return entry.character;
  }
  // No entry maps to 0, so it can stand for "not found".
  return 0;
}

}  // namespace vorlux::rtf
