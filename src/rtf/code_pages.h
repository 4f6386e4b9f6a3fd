#pragma once
#include <array>
#include <cstdint>

// Windows code pages and font character sets of RTF text.
namespace vorlux::rtf {

using UpperHalf = std::array<char16_t, 128>;

// Stand-in code page for fonts whose bytes are symbols, not letters.
inline constexpr int kSymbolCodePage = -2;

// Code page a font's \fcharset selects; 0 when the charset names none and
// the document's code page applies.
int codePageForCharset(int charset);

// Decodes one byte of a single-byte code page. Code pages the program has no
// table for, and multi-byte ones, read their upper half as U+FFFD.
char16_t decodeByte(int codePage, uint8_t byte);

// Bytes of the symbol fonts that bulleted lists use, as the characters they
// show; other bytes keep their Latin-1 value.
enum class SymbolFont { None, Symbol, Wingdings };
char16_t decodeSymbol(SymbolFont font, uint8_t byte);

}  // namespace vorlux::rtf
