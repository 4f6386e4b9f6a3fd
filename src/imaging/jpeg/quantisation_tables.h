#pragma once
#include <array>
#include <cstdint>

namespace vorlux::jpeg {

// A quantisation table as a smooth function of spatial frequency: the eye
// resolves the low frequencies of an 8x8 block best and diagonal detail
// worse than horizontal or vertical detail. With r the radial frequency
// (0 at DC, 1 at the highest AC) and s the diagonality (0 along an axis, 1
// on the diagonal), an AC step is level * g * (1 + slope * r^exponent) *
// (1 + oblique * s), where g scales the geometric mean of the AC steps to
// `level`; the DC step is `dc` times the step of the first AC.
struct TableShape {
  float level = 50;
  float dc = 1;
  float slope = 3;
  float exponent = 1;
  float oblique = 0;
};

// The shapes behind the program's tables.
TableShape luminanceShape();
TableShape chrominanceShape();

// `shape` scaled by `percent`, rounded, each entry clamped to 1..255, in
// natural order. Every entry grows with `percent`.
std::array<uint16_t, 64> designedTable(const TableShape& shape, int percent);

// The program's tables, scaled by `percent`: 100 is the factor 25.
std::array<uint16_t, 64> scaledLuminanceTable(int percent);
std::array<uint16_t, 64> scaledChrominanceTable(int percent);

}  // namespace vorlux::jpeg
