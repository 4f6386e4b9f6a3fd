/*
 * Converts window geometry between pixels and twips and clamps every result to 32 bits: integer
 * sums and products are formed in 64 bits first, and doubles go through roundHalfEven.
 */
#include "windows/twips.h"

#include <cmath>
#include <limits>

#include "imaging/resample/resize_rules.h"

namespace vorlux::twips {

namespace {
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

int32_t saturate(int64_t value) {
  if (value < kMin) return static_cast<int32_t>(kMin);
  if (value > kMax) return static_cast<int32_t>(kMax);
  return static_cast<int32_t>(value);
}
}  // namespace

int32_t roundHalfEven(double value) {
  if (const auto rounded = vorlux::roundHalfEvenToInt32(value)) return *rounded;
  // NaN has to be caught before the sign test: NaN > 0 is false, so it would otherwise come out as
  // kMin.
  if (std::isnan(value)) return 0;
  return value > 0 ? static_cast<int32_t>(kMax) : static_cast<int32_t>(kMin);
}

int32_t centredPosition(int32_t areaOffset, int32_t areaSize, double outerSize) {
  const double difference = static_cast<double>(areaSize) - outerSize;
  // An area of 1000 and a window of 701 give 299 / 2 = 149; an oversized window gives a negative
  // half and starts before the area.
  const int32_t half = roundHalfEven(difference) / 2;  // C++ division truncates toward zero
  return saturate(static_cast<int64_t>(areaOffset) + half);
}

WorkArea workAreaFromPixels(const QRect& pixels) {
  auto twips = [](int value) { return saturate(static_cast<int64_t>(value) * kPerPixel); };
  return {twips(pixels.x()), twips(pixels.y()), twips(pixels.width()), twips(pixels.height())};
}

int toPixels(int32_t twips) { return roundHalfEven(twips / static_cast<double>(kPerPixel)); }

}  // namespace vorlux::twips
