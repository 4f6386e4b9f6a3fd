#include "sampling_choice.h"

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/imaging_context.h"
#include "imaging/jpeg/quantisation_tables.h"

namespace vorlux {
namespace {

// How much of the dropped steps' noise halving may cost. Below it, the
// detail halving drops is mostly what the steps would have zeroed anyway.
constexpr double kHalvingShare = 0.1;

// Cb and Cr of a row, 16 times the JPEG values, in whole numbers so that the
// sums below do not depend on how the rows are split between threads.
void chromaRow(const uint8_t* px, int width, int32_t* cb, int32_t* cr) {
  for (int x = 0; x < width; ++x) {
    const int b = px[3 * x], g = px[3 * x + 1], r = px[3 * x + 2];
    cb[x] = (-43 * r - 85 * g + 128 * b) >> 4;
    cr[x] = (128 * r - 107 * g - 21 * b) >> 4;
  }
}

struct DetailEnergy {
  int64_t horizontal = 0, vertical = 0;  // sums of squared second differences
  int64_t samples = 0;
};

// Each inner pixel's second differences across and down, both chroma planes.
DetailEnergy measureRows(const PixelRows& pixels, int firstRow, int endRow) {
  const int w = pixels.width;
  std::array<std::vector<int32_t>, 3> cb, cr;  // rows y - 1, y, y + 1
  for (auto& row : cb) row.resize(size_t(w));
  for (auto& row : cr) row.resize(size_t(w));
  const auto rowAt = [&](int y) { return pixels.top + int64_t(y) * pixels.stride; };
  for (int y = firstRow - 1; y <= firstRow; ++y)
    chromaRow(rowAt(y), w, cb[size_t(y) % 3].data(), cr[size_t(y) % 3].data());
  DetailEnergy e;
  for (int y = firstRow; y < endRow; ++y) {
    const size_t above = size_t(y - 1) % 3, here = size_t(y) % 3, below = size_t(y + 1) % 3;
    chromaRow(rowAt(y + 1), w, cb[below].data(), cr[below].data());
    int64_t h = 0, v = 0;
    for (const auto* plane : {&cb, &cr}) {
      const int32_t* up = (*plane)[above].data();
      const int32_t* mid = (*plane)[here].data();
      const int32_t* down = (*plane)[below].data();
      for (int x = 1; x + 1 < w; ++x) {
        const int64_t across = 2 * mid[x] - mid[x - 1] - mid[x + 1];
        const int64_t along = 2 * mid[x] - up[x] - down[x];
        h += across * across;
        v += along * along;
      }
    }
    e.horizontal += h;
    e.vertical += v;
    e.samples += 2 * int64_t(w - 2);
  }
  return e;
}

}  // namespace

Subsampling chooseSubsampling(const ImagingContext& context, const PixelRows& pixels,
                              int chrominanceFactor) {
  if (pixels.width < 3 || pixels.height < 3) return Subsampling::Both;
  const int inner = pixels.height - 2;
  const int parts = int(context.threads());
  std::vector<DetailEnergy> energy(static_cast<size_t>(parts));
  context.runSlices(inner, parts, [&](int begin, int end, int part) {
    energy[size_t(part)] = measureRows(pixels, begin + 1, end + 1);
  });
  DetailEnergy total;
  for (const DetailEnergy& e : energy) {
    total.horizontal += e.horizontal;
    total.vertical += e.vertical;
    total.samples += e.samples;
  }
  // The steps of the upper half of the frequencies along an axis: what
  // halving that way removes.
  const std::array<uint16_t, 64> steps =
      jpeg::scaledChrominanceTable(quantScalePercent(chrominanceFactor));
  double step2 = 0;
  for (int k = 4; k < 8; ++k) step2 += double(steps[size_t(k)]) * steps[size_t(k)] / 4;
  const double scale = 256.0 * double(total.samples);  // 16 squared, per sample
  const double horizontal = double(total.horizontal) / scale;
  const double vertical = double(total.vertical) / scale;
  const double limit = kHalvingShare * step2;
  const bool halveAcross = horizontal < limit, halveDown = vertical < limit;
  if (halveAcross && halveDown) return Subsampling::Both;
  if (halveAcross) return Subsampling::Horizontal;
  if (halveDown) return Subsampling::Vertical;
  return Subsampling::Full;
}

}  // namespace vorlux
