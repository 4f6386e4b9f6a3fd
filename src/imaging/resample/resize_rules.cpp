#include "resize_rules.h"

#include <cmath>

namespace vorlux {

std::optional<int32_t> roundHalfEvenToInt32(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double whole = std::floor(value);
  const double fraction = value - whole;  // exact for every finite double
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole < -2147483648.0 || whole > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(whole);
}

std::optional<int32_t> partnerSide(int32_t given, int32_t givenSideNow, int32_t otherSideNow) {
  if (givenSideNow <= 0) return std::nullopt;
  // Division first, each step rounded to double: 70 / 100 * 165 gives
  // 115.49999999999999, so 115, where multiplying first would give 116.
  const double ratio = static_cast<double>(given) / static_cast<double>(givenSideNow);
  return roundHalfEvenToInt32(ratio * static_cast<double>(otherSideNow));
}

}  // namespace vorlux
