#include "sampling_choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/quantisation_tables.h"

namespace vorlux {
namespace {

constexpr int kBlock = 16;  // the pixels one halved chroma block covers

// The share of blocks below a picture's chroma peak and below its common
// detail, and the limits each is held against (in the chroma steps' terms),
// set by measuring both metrics against the references over many qualities.
constexpr double kPeakShare = 0.995, kPeakLimit = 8, kPeakExponent = 0.4;
constexpr double kCommonShare = 0.9, kCommonLimit = 0.25;

// Cb and Cr of a row, 16 times the JPEG values, in whole numbers so that the
// sums below do not depend on how the rows are split between threads.
void chromaRow(const uint8_t* px, int width, int32_t* cb, int32_t* cr) {
  for (int x = 0; x < width; ++x) {
    const int b = px[3 * x], g = px[3 * x + 1], r = px[3 * x + 2];
    cb[x] = (-43 * r - 85 * g + 128 * b) >> 4;
    cr[x] = (128 * r - 107 * g - 21 * b) >> 4;
  }
}

struct BlockEnergy {
  int64_t horizontal = 0, vertical = 0;  // sums of squared second differences
  int32_t samples = 0;
};

// Each inner pixel's second differences across and down, both chroma planes,
// summed per block for the block rows [firstBlockRow, endBlockRow).
void measureBlockRows(const PixelRows& pixels, int firstBlockRow, int endBlockRow,
                      std::vector<BlockEnergy>& blocks) {
  const int w = pixels.width, columns = (w + kBlock - 1) / kBlock;
  std::array<std::vector<int32_t>, 3> cb, cr;  // rows y - 1, y, y + 1
  for (auto& row : cb) row.resize(size_t(w));
  for (auto& row : cr) row.resize(size_t(w));
  const auto rowAt = [&](int y) { return pixels.top + int64_t(y) * pixels.stride; };
  const int firstRow = std::max(1, firstBlockRow * kBlock);
  const int endRow = std::min(pixels.height - 1, endBlockRow * kBlock);
  for (int y = firstRow - 1; y <= firstRow; ++y)
    chromaRow(rowAt(y), w, cb[size_t(y) % 3].data(), cr[size_t(y) % 3].data());
  for (int y = firstRow; y < endRow; ++y) {
    const size_t above = size_t(y - 1) % 3, here = size_t(y) % 3, below = size_t(y + 1) % 3;
    chromaRow(rowAt(y + 1), w, cb[below].data(), cr[below].data());
    BlockEnergy* row = blocks.data() + size_t(y / kBlock) * size_t(columns);
    for (const auto* plane : {&cb, &cr}) {
      const int32_t* up = (*plane)[above].data();
      const int32_t* mid = (*plane)[here].data();
      const int32_t* down = (*plane)[below].data();
      for (int column = 0; column < columns; ++column) {
        const int begin = std::max(1, column * kBlock);
        const int end = std::min(w - 1, (column + 1) * kBlock);
        int64_t h = 0, v = 0;
        for (int x = begin; x < end; ++x) {
          const int64_t across = 2 * mid[x] - mid[x - 1] - mid[x + 1];
          const int64_t along = 2 * mid[x] - up[x] - down[x];
          h += across * across;
          v += along * along;
        }
        row[column].horizontal += h;
        row[column].vertical += v;
        row[column].samples += std::max(0, end - begin);
      }
    }
  }
}

}  // namespace

Subsampling chooseSubsampling(const ImagingContext& context, const PixelRows& pixels,
                              int chrominanceFactor) {
  if (pixels.width < 3 || pixels.height < 3) return Subsampling::Both;
  const int columns = (pixels.width + kBlock - 1) / kBlock;
  const int blockRows = (pixels.height + kBlock - 1) / kBlock;
  std::vector<BlockEnergy> blocks(size_t(columns) * size_t(blockRows));
  context.runSlices(blockRows, int(context.threads()),
                    [&](int begin, int end, int) { measureBlockRows(pixels, begin, end, blocks); });
  std::vector<double> across, down;  // per sample, in squared JPEG values
  for (const BlockEnergy& b : blocks) {
    if (b.samples == 0) continue;
    across.push_back(double(b.horizontal) / (256.0 * b.samples));
    down.push_back(double(b.vertical) / (256.0 * b.samples));
  }
  const auto quantile = [](std::vector<double>& v, double q) {
    const auto at = v.begin() + std::ptrdiff_t(q * double(v.size() - 1));
    std::nth_element(v.begin(), at, v.end());
    return *at;
  };
  // The squared steps of the upper half of the frequencies along an axis:
  // the detail halving that way removes is weighed against them.
  const std::array<uint16_t, 64> steps =
      jpeg::scaledChrominanceTable(tablePercent(chrominanceFactor));
  double step2 = 0;
  for (int k = 4; k < 8; ++k) step2 += double(steps[size_t(k)]) * steps[size_t(k)] / 4;
  // Halved both ways unless the sharpest chroma in a few blocks in a
  // hundred would show: the metrics punish the worst places, so the
  // picture's own peaks decide, not its average.
  const double peak = std::max(quantile(across, kPeakShare), quantile(down, kPeakShare));
  if (peak < kPeakLimit * std::pow(step2, kPeakExponent)) return Subsampling::Both;
  // Chroma detail throughout, larger than the fine steps keep: full chroma.
  // Otherwise halved down the columns only, which costs both metrics less
  // than halving along the rows on most photographs measured.
  const double common = std::min(quantile(across, kCommonShare), quantile(down, kCommonShare));
  return common < kCommonLimit * step2 ? Subsampling::Vertical : Subsampling::Full;
}

}  // namespace vorlux
