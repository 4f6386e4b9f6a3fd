/*
 * Derives the coefficients of a recursive Gaussian blur for a given sigma; no pixels are touched
 * here. The radius and three cosine frequencies come first, then a 3x3 linear system gives each
 * cosine's weight, and the weights become the recursion factors in both single-step and four-step
 * form. The arithmetic stays in double and is narrowed to float only when stored.
 */
#include "recursive_gaussian.h"

#include <cmath>
#include <numbers>

namespace vorlux {
namespace {

// Inverts the 3x3 matrix m (row-major) in place by its adjugate.
void invert3x3(double m[9]) {
  // All nine cofactors are computed before m is overwritten. The matrix must not be singular, as
  // everything is divided by det.
  const double a[9] = {
      m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
      m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
      m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  const double det = m[0] * a[0] + m[1] * a[3] + m[2] * a[6];
  for (int i = 0; i < 9; ++i) m[i] = a[i] / det;
}

}  // namespace

RecursiveGaussian recursiveGaussian(double sigma) {
  // Radius N and the weights beta of the cosines of frequencies k*pi/(2N),
  // k = 1, 3, 5, that match the Gaussian's sum, variance and spectrum.
  const double radius = std::round(3.2795 * sigma + 0.2546);
  // Radius is a divisor from here on, so sigma must be large enough for it to round to at least 1.
  // Sigma 1.5 gives 5.17, hence radius 5.
  const double base = std::numbers::pi / (2.0 * radius);
  const double omega[3] = {base, 3.0 * base, 5.0 * base};
  const double p[3] = {1.0 / std::tan(0.5 * omega[0]), -1.0 / std::tan(0.5 * omega[1]),
                       1.0 / std::tan(0.5 * omega[2])};
  const double r[3] = {p[0] * p[0] / std::sin(omega[0]), -p[1] * p[1] / std::sin(omega[1]),
                       p[2] * p[2] / std::sin(omega[2])};
  double rho[3];
  for (int i = 0; i < 3; ++i)
    rho[i] = std::exp(-0.5 * sigma * sigma * omega[i] * omega[i]) / radius;
  const double d13 = p[0] * r[1] - r[0] * p[1];
  const double d35 = p[1] * r[2] - r[1] * p[2];
  const double d51 = p[2] * r[0] - r[2] * p[0];
  const double zeta15 = d35 / d13, zeta35 = d51 / d13;
  // The first two rows hold the constraints on sum and variance. The third is their cross product,
  // scaled to end in 1, so it is orthogonal to both; giving it rho's own value in gamma[2] makes
  // beta the closest weights to rho that meet the constraints.
  double a[9] = {p[0], p[1], p[2], r[0], r[1], r[2], zeta15, zeta35, 1.0};
  invert3x3(a);
  const double gamma[3] = {1.0, radius * radius - sigma * sigma,
                           zeta15 * rho[0] + zeta35 * rho[1] + rho[2]};

  RecursiveGaussian g;
  g.radius = static_cast<int>(radius);
  for (int i = 0; i < 3; ++i) {
    const double beta = a[3 * i] * gamma[0] + a[3 * i + 1] * gamma[1] + a[3 * i + 2] * gamma[2];
    const double n2 = -beta * std::cos(omega[i] * (radius + 1.0));
    const double d1 = -2.0 * std::cos(omega[i]);
    const double d2 = d1 * d1;
    g.n2[i] = float(n2);
    g.d1[i] = float(d1);
    // The recursion written out for four consecutive outputs.
    const double in[4] = {n2, -d1 * n2, d2 * n2 - n2, -d2 * d1 * n2 + 2.0 * d1 * n2};
    const double prev[4] = {-d1, d2 - 1.0, -d2 * d1 + 2.0 * d1, d2 * d2 - 3.0 * d2 + 1.0};
    const double prev2[4] = {-1.0, d1, -d2 + 1.0, d2 * d1 - 2.0 * d1};
    for (int j = 0; j < 4; ++j) {
      g.mulIn[i][j] = float(in[j]);
      g.mulPrev[i][j] = float(prev[j]);
      g.mulPrev2[i][j] = float(prev2[j]);
    }
  }
  return g;
}

}  // namespace vorlux
