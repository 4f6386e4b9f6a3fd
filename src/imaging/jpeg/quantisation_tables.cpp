/*
 * Turns a TableShape into 64 integer steps: relative AC steps first, then one factor that brings
 * their geometric mean to the level, then percent, rounding and clamping.
 */
#include "quantisation_tables.h"

#include <algorithm>
#include <cmath>

namespace vorlux::jpeg {

TableShape luminanceShape() { return {43, 0.6f, 8, 1, 0.3f}; }
TableShape chrominanceShape() { return {49, 0.6f, 5, 1, 0.3f}; }

std::array<uint16_t, 64> designedTable(const TableShape& shape, int percent) {
  double step[64];
  double logSum = 0;
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      if (u == 0 && v == 0) continue;
      const double r2 = double(u * u + v * v);
      const double r = std::sqrt(r2 / 98.0);
      const double diagonal = 2.0 * u * v / r2;
      // For luma the first AC gets 1 + 8 * 0.101 = 1.81 and the highest 9 * 1.3 = 11.7, before g.
      step[8 * v + u] = (1 + shape.slope * std::pow(r, double(shape.exponent))) *
                        (1 + shape.oblique * diagonal * diagonal);
      logSum += std::log(step[8 * v + u]);
    }
  const double g = shape.level / std::exp(logSum / 63.0);
  // Set after g is known, as the mean covers the 63 AC steps only; DC is still scaled by g below.
  step[0] = shape.dc * step[1];
  std::array<uint16_t, 64> table;
  for (size_t k = 0; k < 64; ++k)
    table[k] = uint16_t(std::clamp(std::lround(step[k] * g * percent / 100.0), 1L, 255L));
  return table;
}

std::array<uint16_t, 64> scaledLuminanceTable(int percent) {
  return designedTable(luminanceShape(), percent);
}
std::array<uint16_t, 64> scaledChrominanceTable(int percent) {
  return designedTable(chrominanceShape(), percent);
}

}  // namespace vorlux::jpeg
