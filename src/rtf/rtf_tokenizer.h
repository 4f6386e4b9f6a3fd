#pragma once
#include <QByteArrayView>
#include <cstdint>

namespace vorlux::rtf {

struct Token {
  enum class Kind { End, GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Text };
  Kind kind = Kind::End;
  QByteArrayView text;  // the control word's name, or a run of plain bytes
  bool hasParameter = false;
  int32_t parameter = 0;  // saturated to the 32-bit range
  char symbol = 0;        // a control symbol's character
  uint8_t byte = 0;       // the value of \'hh
};

// Splits RTF into tokens in one pass. Line breaks in the source are not
// content and never reach the caller; a backslash before a line break is a
// paragraph mark and arrives as the control word "par".
class Tokenizer {
 public:
  explicit Tokenizer(QByteArrayView input) : in_(input) {}

  Token next();
  // The next `count` bytes as they are (\bin data), fewer at the end.
  QByteArrayView takeRaw(qsizetype count);
  qsizetype position() const { return pos_; }

 private:
  Token controlSequence();
  Token controlWord();

  QByteArrayView in_;
  qsizetype pos_ = 0;
};

}  // namespace vorlux::rtf
