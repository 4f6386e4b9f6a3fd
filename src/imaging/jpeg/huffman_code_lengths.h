#pragma once
#include <array>
#include <bit>
#include <cstdint>

namespace vorlux::jpeg {

// The magnitude category of a coefficient or DC difference: how many bits
// its amplitude takes (0 for zero), the low half of its Huffman symbol.
inline int magnitudeBits(int v) { return std::bit_width(static_cast<unsigned>(v < 0 ? -v : v)); }

// How often each 8-bit Huffman symbol of one table occurs.
using SymbolCounts = std::array<uint64_t, 256>;

// Code lengths (0 for absent symbols, else 1..16) of the optimal
// length-limited code for these counts, built the way the JPEG standard
// (Annex K.2) builds it, so they equal the lengths libjpeg writes for them.
std::array<uint8_t, 256> huffmanCodeLengths(const SymbolCounts& counts);

// The same code as a DHT table: how many codes of each length 1..16
// (`bits[0]` unused) and the symbols in the order they take codes, exactly
// as libjpeg would choose them for these counts.
struct HuffmanTable {
  std::array<uint8_t, 17> bits{};
  std::array<uint8_t, 256> values{};
};
HuffmanTable optimalHuffmanTable(const SymbolCounts& counts);

}  // namespace vorlux::jpeg
