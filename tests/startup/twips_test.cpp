/*
 * Pins down the integer arithmetic behind window placement: rounding, centring within a work area,
 * and conversion between pixels and twips at 15 twips to the pixel. The expected values fix how
 * ties, odd differences, overflow and NaN come out, since a slip there moves a window by a pixel
 * or wraps its position.
 */
#include "windows/twips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/qstring_printer.h"

namespace vorlux {

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct RoundCase {
  double value;
  int32_t expected;
};

class RoundHalfEven : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEven, RoundsToNearestWithTiesToEven) {
  EXPECT_EQ(twips::roundHalfEven(GetParam().value), GetParam().expected);
}

// Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Values beyond the int32_t range stop
// at its ends, and NaN gives 0.
INSTANTIATE_TEST_SUITE_P(Values, RoundHalfEven,
                         ::testing::Values(RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2},
                                           RoundCase{-0.5, 0}, RoundCase{-1.5, -2},
                                           RoundCase{-2.5, -2}, RoundCase{2.4999, 2},
                                           RoundCase{2.5001, 3}, RoundCase{-1500.0, -1500},
                                           RoundCase{2147483647.4, kMax}, RoundCase{1e12, kMax},
                                           RoundCase{-1e12, kMin}, RoundCase{INFINITY, kMax},
                                           RoundCase{-INFINITY, kMin}, RoundCase{NAN, 0}));

struct CentreCase {
  int32_t areaOffset;
  int32_t areaSize;
  double outerSize;
  int32_t expected;
};

class CentredPosition : public ::testing::TestWithParam<CentreCase> {};

// For example, 10301 - 10000 = 301 halves to 150, and 9699 - 10000 = -301 halves to -150; rounding
// down would give -151. The area's offset is added last: 1200 + (9600 - 6000) / 2 = 3000.
TEST_P(CentredPosition, HalvesTheRoundedDifferenceTowardZero) {
  const CentreCase& c = GetParam();
  EXPECT_EQ(twips::centredPosition(c.areaOffset, c.areaSize, c.outerSize), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CentredPosition,
    ::testing::Values(
        // Wider than the work area: overhangs both edges equally.
        CentreCase{0, 9600, 11100, -750},
        // Odd differences are truncated toward zero on both sides.
        CentreCase{0, 10301, 10000, 150}, CentreCase{0, 9699, 10000, -150},
        // A task bar at the left or top moves the origin.
        CentreCase{1200, 9600, 6000, 3000}, CentreCase{-4500, 9600, 6000, -2700},
        // The difference is rounded half to even before halving: 0.5 -> 0, 1.5 -> 2 -> 1.
        CentreCase{0, 0, -0.5, 0}, CentreCase{0, 0, -1.5, 1}, CentreCase{0, 0, -2.5, 1},
        // Overflow saturates instead of wrapping.
        CentreCase{kMax, 1000, 0, kMax}, CentreCase{kMin, 0, 1000, kMin},
        CentreCase{kMax, kMax, -1e30, kMax}, CentreCase{0, 0, NAN, 0}));

TEST(WorkArea, PixelsBecomeTwipsInReadingOrder) {
  // Each value is multiplied by 15: 64 becomes 960 and 1856 becomes 27840.
  const auto area = twips::workAreaFromPixels(QRect(64, 28, 1856, 1052));
  EXPECT_EQ(area.left, 960);
  EXPECT_EQ(area.top, 420);
  EXPECT_EQ(area.width, 27840);
  EXPECT_EQ(area.height, 15780);
}

TEST(WorkArea, HugeValuesSaturate) {
  // 200000000 x 15 is 3000000000, beyond int32_t in either direction. Each field is limited
  // separately, so the height still comes out as 10 x 15 = 150.
  const auto area = twips::workAreaFromPixels(QRect(-200000000, 0, 200000000, 10));
  EXPECT_EQ(area.left, kMin);
  EXPECT_EQ(area.width, kMax);
  EXPECT_EQ(area.height, 150);
}

TEST(WorkArea, TwipsToPixels) {
  EXPECT_EQ(twips::toPixels(-750), -50);
  EXPECT_EQ(twips::toPixels(5010), 334);
  // 2662 / 15 is about 177.47, so the fraction is dropped.
  EXPECT_EQ(twips::toPixels(2662), 177);
}

}  // namespace

}  // namespace vorlux
