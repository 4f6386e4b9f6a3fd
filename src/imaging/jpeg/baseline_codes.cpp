/*
 * Builds the Huffman tables of a baseline file from its quantised levels. countBaselineCodes walks
 * each component's real blocks for AC symbols and DC levels, and countComponentDc replays the DC
 * levels in the order the scan sends them. baselineCodesFrom joins both, adds what the padding
 * blocks cost and makes one table pair for the first component and one for the others.
 */
#include "baseline_codes.h"

#include <bit>
#include <vector>

#include "block_quantiser.h"

namespace vorlux::jpeg {
namespace {

constexpr int kEob = 0x00;

}  // namespace

ComponentDcCounts countComponentDc(std::span<const int16_t> dcLevels,
                                   const PictureGeometry& geometry, int component) {
  ComponentDcCounts out;
  const ComponentGeometry& cg = geometry.component[component];
  // The first difference is taken from 0, and the prediction is never reset within the component.
  int last = 0;
  if (geometry.components == 1) {
    // One component: its own blocks in rows, no MCU padding.
    for (int row = 0; row < cg.blocksDown; ++row)
      for (int col = 0; col < cg.blocksAcross; ++col) {
        const int value = dcLevels[size_t(row) * size_t(cg.blocksAcross) + size_t(col)];
        ++out.categories[size_t(magnitudeBits(value - last))];
        last = value;
      }
    return out;
  }
  for (int mcuRow = 0; mcuRow < geometry.mcuRows; ++mcuRow)
    for (int mcu = 0; mcu < geometry.mcusAcross; ++mcu)
      for (int y = 0; y < cg.vSamp; ++y)
        for (int x = 0; x < cg.hSamp; ++x) {
          const int row = mcuRow * cg.vSamp + y, col = mcu * cg.hSamp + x;
          // With hSamp 2 and 3 blocks across, the second MCU's right block is column 3, past the
          // edge. `last` stays as it is, so the next real block is still compared with the last
          // real one.
          if (row >= cg.blocksDown || col >= cg.blocksAcross) {
            ++out.categories[0];  // a dummy block repeats the DC before it
            ++out.dummyBlocks;
            continue;
          }
          const int value = dcLevels[size_t(row) * size_t(cg.blocksAcross) + size_t(col)];
          ++out.categories[size_t(magnitudeBits(value - last))];
          last = value;
        }
  return out;
}

BaselineCodes baselineCodesFrom(const PictureGeometry& geometry, const ComponentDcCounts (&dc)[3],
                                const SymbolCounts (&acCounts)[2]) {
  SymbolCounts dcTables[2]{};
  // A copy, as the dummy blocks' EOBs are added to it.
  SymbolCounts ac[2] = {acCounts[0], acCounts[1]};
  for (int c = 0; c < geometry.components; ++c) {
    const size_t table = c == 0 ? 0 : 1;
    for (size_t s = 0; s < 256; ++s) dcTables[table][s] += dc[c].categories[s];
    ac[table][kEob] += dc[c].dummyBlocks;  // dummy blocks have no AC
  }
  BaselineCodes codes;
  for (size_t t = 0; t < 2; ++t) {
    codes.dc[t] = optimalHuffmanTable(dcTables[t]);
    codes.ac[t] = optimalHuffmanTable(ac[t]);
  }
  return codes;
}

BaselineCodes countBaselineCodes(const CoefficientStore& store, const PictureGeometry& geometry) {
  ComponentDcCounts dc[3];
  SymbolCounts acCounts[2]{};
  std::vector<int16_t> levels;
  for (int c = 0; c < geometry.components; ++c) {
    const ComponentGeometry& cg = geometry.component[c];
    levels.clear();
    for (int row = 0; row < cg.blocksDown; ++row)
      for (int col = 0; col < cg.blocksAcross; ++col) {
        const int16_t* block = store.block(c, row, col);
        // Row by row, the layout countComponentDc indexes.
        levels.push_back(block[0]);
        // Real blocks only; baselineCodesFrom adds the dummy ones, so they must not be counted
        // here as well.
        countAcSymbols(block, acCounts[c == 0 ? 0 : 1]);
      }
    dc[c] = countComponentDc(levels, geometry, c);
  }
  return baselineCodesFrom(geometry, dc, acCounts);
}

}  // namespace vorlux::jpeg
