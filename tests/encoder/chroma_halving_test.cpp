// Halving chroma for a decoder's triangle upsampling.
#include "imaging/jpeg/chroma_halving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vorlux::jpeg {
namespace {

// What libjpeg's fancy upsampling makes of `d` along one direction (without
// its integer rounding): 3/4 of the nearer and 1/4 of the farther sample,
// the edge sample standing in for its missing neighbour.
std::vector<float> triangleUpsample(const std::vector<float>& d) {
  const int n = int(d.size());
  std::vector<float> c(size_t(2 * n));
  for (int i = 0; i < n; ++i) {
    const float left = d[size_t(std::max(i - 1, 0))], right = d[size_t(std::min(i + 1, n - 1))];
    c[size_t(2 * i)] = 0.75f * d[size_t(i)] + 0.25f * left;
    c[size_t(2 * i + 1)] = 0.75f * d[size_t(i)] + 0.25f * right;
  }
  return c;
}

// `c` with kHalvingReach copies of its edge samples on either side.
std::vector<float> withMargins(const std::vector<float>& c) {
  std::vector<float> out(size_t(kHalvingReach), c.front());
  out.insert(out.end(), c.begin(), c.end());
  out.insert(out.end(), size_t(kHalvingReach), c.back());
  return out;
}

double squaredError(const std::vector<float>& a, const std::vector<float>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * double(a[i] - b[i]);
  return sum;
}

std::vector<float> randomSamples(int n, float spread, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(-spread, spread);
  std::vector<float> v(static_cast<size_t>(n));
  for (float& x : v) x = value(rng);
  return v;
}

// Chroma that is itself an upsampled plane comes back as that plane, up to
// the few terms the filter keeps; the plain average of each pair does not.
TEST(ChromaHalving, RecoversWhatTheDecoderUpsampled) {
  struct Case {
    const char* name;
    std::vector<float> halved;
  };
  std::vector<float> ramp(40), edge(40, -60.0f), alternating(40);
  for (int i = 0; i < 40; ++i) ramp[size_t(i)] = float(3 * i - 60);
  std::fill(edge.begin() + 17, edge.end(), 90.0f);
  for (int i = 0; i < 40; ++i) alternating[size_t(i)] = i % 2 ? 50.0f : -50.0f;
  const Case cases[] = {{"flat", std::vector<float>(24, 37.5f)},
                        {"ramp", ramp},
                        {"edge", edge},
                        {"alternating", alternating},
                        {"noise", randomSamples(64, 100, 7)}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<float> full = triangleUpsample(test.halved);
    const std::vector<float> padded = withMargins(full);
    std::vector<float> out(test.halved.size());
    halveAcross(padded.data() + kHalvingReach, int(out.size()), out.data());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], test.halved[i], 1.0f) << i;

    std::vector<float> averaged(out.size());
    for (size_t i = 0; i < out.size(); ++i) averaged[i] = 0.5f * (full[2 * i] + full[2 * i + 1]);
    const double ours = squaredError(triangleUpsample(out), full);
    const double average = squaredError(triangleUpsample(averaged), full);
    if (std::string(test.name) == "flat")
      for (float v : out) EXPECT_NEAR(v, 37.5f, 1e-4f);  // flat stays flat
    else
      EXPECT_LT(ours, 0.05 * average);
  }
}

// On chroma no decoder could make exactly, halving still leaves less error
// after upsampling than averaging, and rows and columns halve alike.
TEST(ChromaHalving, LeavesLessErrorThanAveragingAlongRowsAndColumns) {
  const int halvedCount = 48;
  const std::vector<float> full = randomSamples(2 * halvedCount, 120, 11);
  const std::vector<float> padded = withMargins(full);
  const size_t n = static_cast<size_t>(halvedCount);
  std::vector<float> across(n), down(n), averaged(n);
  halveAcross(padded.data() + kHalvingReach, halvedCount, across.data());
  // The same samples as a column of a plane three samples wide.
  std::vector<float> column(padded.size() * 3);
  for (size_t r = 0; r < padded.size(); ++r) column[3 * r + 1] = padded[r];
  std::vector<float> halvedColumn(size_t(halvedCount) * 3);
  halveDown(column.data() + 3 * kHalvingReach, 3, 3, halvedCount, halvedColumn.data(), 3);
  for (int i = 0; i < halvedCount; ++i) {
    down[size_t(i)] = halvedColumn[size_t(3 * i + 1)];
    averaged[size_t(i)] = 0.5f * (full[size_t(2 * i)] + full[size_t(2 * i + 1)]);
  }
  EXPECT_EQ(across, down);
  EXPECT_LT(squaredError(triangleUpsample(across), full),
            0.9 * squaredError(triangleUpsample(averaged), full));
}

}  // namespace
}  // namespace vorlux::jpeg
