#include "huffman_code_lengths.h"

#include <algorithm>
#include <utility>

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
  // Only the symbols that occur take part, in increasing order.
  int active[kSymbols];
  int activeCount = 0;
  for (int i = 0; i < kSymbols; ++i)
    if (freq[i]) active[activeCount++] = i;
  for (;;) {
    int least = -1, second = -1, secondAt = -1;
    for (int a = 0; a < activeCount; ++a)
      if (least < 0 || freq[active[a]] <= freq[least]) least = active[a];
    for (int a = 0; a < activeCount; ++a) {
      const int i = active[a];
      if (i != least && (second < 0 || freq[i] <= freq[second])) second = i, secondAt = a;
    }
    if (second < 0) break;
    freq[least] += freq[second];
    freq[second] = 0;
    std::copy(active + secondAt + 1, active + activeCount, active + secondAt);
    --activeCount;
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
  std::pair<int, int> order[256];
  size_t used = 0;
  for (int s = 0; s < 256; ++s)
    if (codeSize[s]) order[used++] = {codeSize[s], s};
  std::sort(order, order + used);
  for (size_t k = 0; k < used; ++k) table.values[k] = uint8_t(order[k].second);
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
