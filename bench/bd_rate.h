#pragma once
// Bjøntegaard delta rate: the mean difference in bitrate between two
// rate-quality curves over the quality range both cover, with log rate
// interpolated as a piecewise cubic (shape-preserving Hermite) of quality.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace vorlux_bench {

struct RatePoint {
  double bytes;
  double quality;
};

class MonotoneCubic {
 public:
  // Points sorted by x, x strictly increasing.
  MonotoneCubic(std::vector<double> x, std::vector<double> y)
      : x_(std::move(x)), y_(std::move(y)), d_(x_.size(), 0.0) {
    const size_t n = x_.size();
    if (n < 2) return;
    std::vector<double> h(n - 1), delta(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
      h[i] = x_[i + 1] - x_[i];
      delta[i] = (y_[i + 1] - y_[i]) / h[i];
    }
    if (n == 2) {
      d_[0] = d_[1] = delta[0];
      return;
    }
    for (size_t k = 1; k + 1 < n; ++k) {
      if (delta[k - 1] * delta[k] <= 0) continue;
      const double w1 = 2 * h[k] + h[k - 1], w2 = h[k] + 2 * h[k - 1];
      d_[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
    }
    d_[0] = endSlope(h[0], h[1], delta[0], delta[1]);
    d_[n - 1] = endSlope(h[n - 2], h[n - 3], delta[n - 2], delta[n - 3]);
  }

  double operator()(double x) const {
    size_t i = size_t(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin());
    i = std::clamp<size_t>(i, 1, x_.size() - 1) - 1;
    const double h = x_[i + 1] - x_[i], t = (x - x_[i]) / h;
    const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t);
    const double h01 = t * t * (3 - 2 * t), h11 = t * t * (t - 1);
    return h00 * y_[i] + h10 * h * d_[i] + h01 * y_[i + 1] + h11 * h * d_[i + 1];
  }

  double integral(double a, double b) const {
    constexpr int kSteps = 2000;  // Simpson's rule; the curve is smooth
    const double h = (b - a) / kSteps;
    double sum = (*this)(a) + (*this)(b);
    for (int i = 1; i < kSteps; ++i) sum += (i % 2 ? 4 : 2) * (*this)(a + i * h);
    return sum * h / 3;
  }

 private:
  static double endSlope(double h0, double h1, double d0, double d1) {
    double d = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (d * d0 <= 0) return 0;
    if (d0 * d1 <= 0 && std::abs(d) > 3 * std::abs(d0)) d = 3 * d0;
    return d;
  }
  std::vector<double> x_, y_, d_;
};

// Rate change of `test` against `reference` at equal quality, as a fraction
// (-0.1 = 10 % fewer bytes); empty when the curves share no quality range.
inline std::optional<double> bdRate(std::vector<RatePoint> reference, std::vector<RatePoint> test) {
  auto curve = [](std::vector<RatePoint>& p) {
    std::sort(p.begin(), p.end(), [](auto& a, auto& b) { return a.quality < b.quality; });
    std::vector<double> x, y;
    for (const RatePoint& r : p) {
      if (!std::isfinite(r.quality)) continue;
      if (!x.empty() && r.quality <= x.back()) continue;  // keep x strictly increasing
      x.push_back(r.quality);
      y.push_back(std::log(r.bytes));
    }
    return std::pair{x, y};
  };
  auto [xr, yr] = curve(reference);
  auto [xt, yt] = curve(test);
  if (xr.size() < 2 || xt.size() < 2) return std::nullopt;
  const double lo = std::max(xr.front(), xt.front()), hi = std::min(xr.back(), xt.back());
  if (hi <= lo) return std::nullopt;
  const MonotoneCubic r(xr, yr), t(xt, yt);
  return std::exp((t.integral(lo, hi) - r.integral(lo, hi)) / (hi - lo)) - 1;
}

}  // namespace vorlux_bench
