#include "baseline_codes.h"

#include <bit>

namespace vorlux::jpeg {
namespace {

constexpr int kEob = 0x00;

int magnitudeBits(int v) { return std::bit_width(static_cast<unsigned>(v < 0 ? -v : v)); }

}  // namespace

BaselineCodes countBaselineCodes(const CoefficientStore& store, const PictureGeometry& geometry,
                                 const SymbolCounts (&acCounts)[2]) {
  SymbolCounts dc[2]{};
  SymbolCounts ac[2] = {acCounts[0], acCounts[1]};
  if (geometry.components == 1) {
    // One component: its own blocks in rows, no MCU padding.
    const ComponentGeometry& cg = geometry.component[0];
    int last = 0;
    for (int row = 0; row < cg.blocksDown; ++row)
      for (int col = 0; col < cg.blocksAcross; ++col) {
        const int value = store.block(0, row, col)[0];
        ++dc[0][size_t(magnitudeBits(value - last))];
        last = value;
      }
  } else {
    int last[3] = {};
    for (int mcuRow = 0; mcuRow < geometry.mcuRows; ++mcuRow)
      for (int mcu = 0; mcu < geometry.mcusAcross; ++mcu)
        for (int c = 0; c < geometry.components; ++c) {
          const ComponentGeometry& cg = geometry.component[c];
          const size_t table = c == 0 ? 0 : 1;
          for (int y = 0; y < cg.vSamp; ++y)
            for (int x = 0; x < cg.hSamp; ++x) {
              const int row = mcuRow * cg.vSamp + y, col = mcu * cg.hSamp + x;
              if (row >= cg.blocksDown || col >= cg.blocksAcross) {
                ++dc[table][0];  // a dummy block repeats the DC before it
                ++ac[table][kEob];
                continue;
              }
              const int value = store.block(c, row, col)[0];
              ++dc[table][size_t(magnitudeBits(value - last[c]))];
              last[c] = value;
            }
        }
  }
  BaselineCodes codes;
  for (size_t t = 0; t < 2; ++t) {
    codes.dc[t] = optimalHuffmanTable(dc[t]);
    codes.ac[t] = optimalHuffmanTable(ac[t]);
  }
  return codes;
}

}  // namespace vorlux::jpeg
