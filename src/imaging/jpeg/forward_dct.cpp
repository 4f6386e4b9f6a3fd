/*
 * Transforms an 8x8 block in place, rows first and then columns, with few multiplications because
 * each pass leaves its outputs unevenly scaled. dctOutputScale gives the factor to divide out
 * afterwards.
 */
#include "forward_dct.h"

#include <cmath>
#include <numbers>

namespace vorlux::jpeg {
namespace {

// One 8-point pass over elements p[0], p[step], ..., p[7 * step].
inline void transform8(float* p, int step) {
  // All eight inputs are read before any output is stored, since the results overwrite them.
  const float d0 = p[0], d1 = p[step], d2 = p[2 * step], d3 = p[3 * step];
  const float d4 = p[4 * step], d5 = p[5 * step], d6 = p[6 * step], d7 = p[7 * step];
  const float s07 = d0 + d7, t07 = d0 - d7;
  const float s16 = d1 + d6, t16 = d1 - d6;
  const float s25 = d2 + d5, t25 = d2 - d5;
  const float s34 = d3 + d4, t34 = d3 - d4;

  // Even half.
  const float e0 = s07 + s34, e1 = s07 - s34;
  const float e2 = s16 + s25, e3 = s16 - s25;
  p[0] = e0 + e2;
  p[4 * step] = e0 - e2;
  const float rot = (e3 + e1) * 0.707106781f;
  p[2 * step] = e1 + rot;
  p[6 * step] = e1 - rot;

  // Odd half.
  const float o0 = t34 + t25, o1 = t25 + t16, o2 = t16 + t07;
  const float z5 = (o0 - o2) * 0.382683433f;
  const float z2 = 0.541196100f * o0 + z5;
  const float z4 = 1.306562965f * o2 + z5;
  const float z3 = o1 * 0.707106781f;
  const float z11 = t07 + z3, z13 = t07 - z3;
  p[5 * step] = z13 + z2;
  p[3 * step] = z13 - z2;
  p[1 * step] = z11 + z4;
  p[7 * step] = z11 - z4;
}

double axisScale(int i) {
  return i == 0 ? 1.0 : std::cos(i * std::numbers::pi / 16.0) * std::numbers::sqrt2;
}

}  // namespace

void forwardDct(float block[64]) {
  for (int row = 0; row < 8; ++row) transform8(block + 8 * row, 1);
  for (int col = 0; col < 8; ++col) transform8(block + col, 8);
}

// The row and column scales multiply. A flat block of value 10 gives 640 at k = 0, and 640 / 8 =
// 80 is its orthonormal DC.
double dctOutputScale(int k) { return 8.0 * axisScale(k / 8) * axisScale(k % 8); }

}  // namespace vorlux::jpeg
