#include "huffman_code_lengths.h"

#include <algorithm>

namespace vorlux::jpeg {

HuffmanTable optimalHuffmanTable(const SymbolCounts& counts) {
  constexpr int kSymbols = 257;  // 256 is a reserved symbol: no code is all ones
  uint64_t freq[kSymbols];
  int codeSize[kSymbols] = {};
  int next[kSymbols];
  std::copy(counts.begin(), counts.end(), freq);
  freq[256] = 1;
  std::fill(next, next + kSymbols, -1);

  // Repeatedly merge the two least frequent trees; on ties the higher symbol.
  for (;;) {
    int least = -1, second = -1;
    for (int i = 0; i < kSymbols; ++i)
      if (freq[i] && (least < 0 || freq[i] <= freq[least])) least = i;
    for (int i = 0; i < kSymbols; ++i)
      if (freq[i] && i != least && (second < 0 || freq[i] <= freq[second])) second = i;
    if (second < 0) break;
    freq[least] += freq[second];
    freq[second] = 0;
    int i = least;
    for (++codeSize[i]; next[i] >= 0; ++codeSize[i]) i = next[i];
    next[i] = second;
    i = second;
    for (++codeSize[i]; next[i] >= 0; ++codeSize[i]) i = next[i];
  }

  int bits[2 * kSymbols] = {};
  for (int i = 0; i < kSymbols; ++i)
    if (codeSize[i]) ++bits[codeSize[i]];
  // Limit lengths to 16: move pairs of the longest codes up the tree.
  for (int i = 2 * kSymbols - 1; i > 16; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  }
  int longest = 16;
  while (longest > 0 && bits[longest] == 0) --longest;
  if (longest > 0) --bits[longest];  // drop the reserved code

  // Symbols in order of their unlimited code size, then of value, take the
  // limited lengths in increasing order.
  HuffmanTable table;
  for (int length = 1; length <= 16; ++length) table.bits[size_t(length)] = uint8_t(bits[length]);
  size_t filled = 0;
  for (int size = 1; size < 2 * kSymbols; ++size)
    for (int s = 0; s < 256; ++s)
      if (codeSize[s] == size && filled < table.values.size()) table.values[filled++] = uint8_t(s);
  return table;
}

std::array<uint8_t, 256> huffmanCodeLengths(const SymbolCounts& counts) {
  const HuffmanTable table = optimalHuffmanTable(counts);
  std::array<uint8_t, 256> lengths{};
  size_t next = 0;
  for (int length = 1; length <= 16; ++length)
    for (int i = 0; i < table.bits[size_t(length)]; ++i)
      lengths[table.values[next++]] = uint8_t(length);
  return lengths;
}

}  // namespace vorlux::jpeg
