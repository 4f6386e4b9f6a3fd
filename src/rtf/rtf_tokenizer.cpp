/*
 * Cuts RTF bytes into braces, control words, control symbols, hex bytes and runs of plain text,
 * moving pos_ forward until the input is used up. Raw data after \bin is no token: the caller must
 * fetch it with takeRaw() right after that word, or its bytes would be read as braces and words.
 */
#include "rtf_tokenizer.h"

#include <limits>

#include "rtf_limits.h"

namespace vorlux::rtf {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
Token make(Token::Kind kind) {
  Token t;
  t.kind = kind;
  return t;
}
// Line breaks in the file are not text, so they end a run and next() steps over them.
bool endsText(char c) { return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n'; }

}  // namespace

Token Tokenizer::next() {
  while (pos_ < in_.size()) {
    const char c = in_[pos_];
    if (c == '\r' || c == '\n') {
      ++pos_;
      continue;
    }
    if (c == '{') {
      ++pos_;
      return make(Token::Kind::GroupStart);
    }
    if (c == '}') {
      ++pos_;
      return make(Token::Kind::GroupEnd);
    }
    if (c == '\\') return controlSequence();
    const qsizetype start = pos_;
    while (pos_ < in_.size() && !endsText(in_[pos_])) ++pos_;
    Token t = make(Token::Kind::Text);
    t.text = in_.sliced(start, pos_ - start);
    return t;
  }
  return make(Token::Kind::End);
}

QByteArrayView Tokenizer::takeRaw(qsizetype count) {
  if (count < 0) count = 0;
  // A count beyond the end of the input gives just the bytes that are left.
  count = std::min(count, in_.size() - pos_);
  QByteArrayView raw = in_.sliced(pos_, count);
  pos_ += count;
  return raw;
}

Token Tokenizer::controlSequence() {
  ++pos_;  // the backslash
  if (pos_ >= in_.size()) return make(Token::Kind::End);
  const char c = in_[pos_];
  if (isLetter(c)) return controlWord();
  ++pos_;
  if (c == '\r' || c == '\n') {
    Token t = make(Token::Kind::ControlWord);
    // A backslash before a line break means the same as \par.
    t.text = "par";
    return t;
  }
  if (c == '\'') {
    if (pos_ + 1 < in_.size()) {
      const int hi = hexValue(in_[pos_]);
      const int lo = hexValue(in_[pos_ + 1]);
      if (hi >= 0 && lo >= 0) {
        pos_ += 2;
        Token t = make(Token::Kind::HexByte);
        t.byte = static_cast<uint8_t>(hi * 16 + lo);
        return t;
      }
    }
    // This token is empty and pos_ stands after the apostrophe, so \'zz goes on with the plain
    // text zz.
    return make(Token::Kind::Text);  // a broken escape: what follows is read as it stands
  }
  Token t = make(Token::Kind::ControlSymbol);
  t.symbol = c;
  return t;
}

Token Tokenizer::controlWord() {
  const qsizetype start = pos_;
  while (pos_ < in_.size() && isLetter(in_[pos_])) ++pos_;
  Token t = make(Token::Kind::ControlWord);
  // Letters past the cap are consumed but cut off, so they do not appear as text.
  t.text = in_.sliced(start, std::min<qsizetype>(pos_ - start, limits::kMaxControlWordLength));

  bool negative = false;
  // A minus without a digit after it is not part of the word and stays in the text.
  if (pos_ + 1 < in_.size() && in_[pos_] == '-' && isDigit(in_[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  if (pos_ < in_.size() && isDigit(in_[pos_])) {
    // Every digit is consumed; the value saturates instead of overflowing.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      value = std::min<int64_t>(value * 10 + (in_[pos_] - '0'), kMax);
      ++pos_;
    }
    t.hasParameter = true;
    t.parameter = static_cast<int32_t>(negative ? -value : value);
  }
  // Just one space is taken; a second one is text.
  if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
  return t;
}

}  // namespace vorlux::rtf
