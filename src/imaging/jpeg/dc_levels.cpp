#include "dc_levels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "huffman_code_lengths.h"

namespace vorlux::jpeg {
namespace {

constexpr int kMinDc = -1024, kMaxDc = 1023;
constexpr int kCategories = 12;
using CategoryBits = std::array<float, kCategories>;

// The standard (Annex K) luminance DC code, extra bits included.
CategoryBits standardBits() {
  constexpr uint8_t kCode[kCategories] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};
  CategoryBits bits{};
  for (int c = 0; c < kCategories; ++c) bits[size_t(c)] = float(kCode[c] + c);
  return bits;
}

SymbolCounts categoryCounts(std::span<const int16_t> levels) {
  SymbolCounts counts{};
  int previous = 0;
  for (int16_t level : levels) {
    ++counts[size_t(magnitudeBits(level - previous))];
    previous = level;
  }
  return counts;
}

// Bits of the differences under the optimal code for them, and that code's
// lengths (absent categories priced as the longest code).
uint64_t codedBits(const SymbolCounts& counts, CategoryBits* price = nullptr) {
  const std::array<uint8_t, 256> lengths = huffmanCodeLengths(counts);
  uint64_t total = 0;
  for (int c = 0; c < kCategories; ++c) {
    total += counts[size_t(c)] * uint64_t(lengths[size_t(c)] + c);
    if (price) price->at(size_t(c)) = float((lengths[size_t(c)] ? lengths[size_t(c)] : 16) + c);
  }
  return total;
}

// The step below `value`, clamped to the DC range (without a call to floor,
// which is a library call on plain x86-64).
int16_t stepBelow(float value) {
  int below = int(value);
  if (float(below) > value) --below;
  return int16_t(std::clamp(below, kMinDc, kMaxDc));
}

}  // namespace

void LumaDcChooser::choose(std::span<int16_t> levels, const PictureGeometry& g,
                           std::span<const DcInput> inputs, float weight) {
  changed_.clear();
  const ComponentGeometry& cg = g.component[0];
  // The order the scans code luma DC in: block by block within each MCU,
  // MCU by MCU (one block per MCU without chroma). The dummy blocks that
  // fill partial MCUs repeat their predecessor and are left out.
  order_.clear();
  for (int mcuRow = 0; mcuRow < g.mcuRows; ++mcuRow)
    for (int mcu = 0; mcu < g.mcusAcross; ++mcu)
      for (int y = 0; y < cg.vSamp; ++y)
        for (int x = 0; x < cg.hSamp; ++x) {
          const int row = mcuRow * cg.vSamp + y, column = mcu * cg.hSamp + x;
          if (row < cg.blocksDown && column < cg.blocksAcross)
            order_.push_back(uint32_t(row) * uint32_t(cg.blocksAcross) + uint32_t(column));
        }
  const size_t n = order_.size();
  if (n < 2) return;
  // The chain's inputs in coding order, so the passes below run straight
  // through memory; the rounded levels are those the quantiser stored.
  chain_.resize(n);
  below_.resize(n);
  rounded_.resize(n);
  back_.resize(n);
  levels_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    chain_[i] = inputs[order_[i]];
    below_[i] = stepBelow(chain_[i].value);
    rounded_[i] = stepBelow(chain_[i].value + 0.5f);
  }
  // Candidate j of block i: the step below its value, or the one above.
  const auto candidate = [&](size_t i, int j) { return std::min(below_[i] + j, kMaxDc); };

  // Viterbi over two candidates per block; the first block keeps its level.
  const auto run = [&](const CategoryBits& price) {
    std::array<float, 2> cost{};
    int previous[2] = {rounded_[0], rounded_[0]};
    for (size_t i = 1; i < n; ++i) {
      const DcInput& in = chain_[i];
      std::array<float, 2> next{};
      uint8_t back = 0;
      for (int j = 0; j < 2; ++j) {
        const int level = candidate(i, j);
        const float error = in.value - float(level);
        const float own = error * error * weight;
        const float viaLow =
            cost[0] + in.lambda * price[size_t(magnitudeBits(level - previous[0]))];
        const float viaHigh =
            cost[1] + in.lambda * price[size_t(magnitudeBits(level - previous[1]))];
        const bool high = viaHigh < viaLow;
        next[size_t(j)] = own + (high ? viaHigh : viaLow);
        back = uint8_t(back | (int(high) << j));
      }
      back_[i] = back;
      cost = next;
      previous[0] = candidate(i, 0);
      previous[1] = candidate(i, 1);
    }
    int j = cost[1] < cost[0] ? 1 : 0;
    for (size_t i = n; i-- > 1;) {
      levels_[i] = int16_t(candidate(i, j));
      j = (back_[i] >> j) & 1;
    }
    levels_[0] = rounded_[0];
  };

  run(standardBits());
  CategoryBits ownCode;
  codedBits(categoryCounts(levels_), &ownCode);
  run(ownCode);
  if (codedBits(categoryCounts(levels_)) >= codedBits(categoryCounts(rounded_))) return;
  for (size_t i = 0; i < n; ++i) {
    if (levels_[i] == rounded_[i]) continue;
    levels[order_[i]] = levels_[i];
    changed_.push_back(order_[i]);
  }
}

void LumaDcChooser::apply(CoefficientStore& store, const PictureGeometry& g,
                          std::span<const int16_t> levels) const {
  const uint32_t across = uint32_t(g.component[0].blocksAcross);
  for (uint32_t index : changed_)
    store.block(0, int(index / across), int(index % across))[0] = levels[index];
}

}  // namespace vorlux::jpeg
