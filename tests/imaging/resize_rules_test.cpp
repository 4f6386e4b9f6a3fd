// The resize rules the window and vorlux-cli share.
#include "imaging/resample/resize_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using vorlux::isResizeSide;
using vorlux::partnerSide;
using vorlux::roundHalfEvenToInt32;

TEST(ResizeRules, SidesRunFromThreeToEightThousand) {
  for (int64_t side : {3, 4, 7999, 8000}) EXPECT_TRUE(isResizeSide(side)) << side;
  // 4294967299 is 2^32 + 3, so a check that first narrowed the value to 32 bits would see 3 and
  // accept it.
  for (int64_t side : {-3LL, 0LL, 2LL, 8001LL, 4294967299LL})
    EXPECT_FALSE(isResizeSide(side)) << side;
}

struct RoundCase {
  double value;
  std::optional<int32_t> rounded;
};

class RoundHalfEven : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEven, TiesGoToEvenAndOverflowIsRefused) {
  EXPECT_EQ(roundHalfEvenToInt32(GetParam().value), GetParam().rounded) << GetParam().value;
}

// The tie at 2147483647.5 goes to the even 2147483648, one past int32_t, and is refused; the tie
// at -2147483648.5 goes to -2147483648, which still fits. That limit is written as -2147483647 - 1
// because 2147483648 does not fit an int literal.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundHalfEven,
    ::testing::Values(RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2}, RoundCase{-0.5, 0},
                      RoundCase{-2.5, -2}, RoundCase{-1.5, -2}, RoundCase{2.4999, 2},
                      RoundCase{2.5001, 3}, RoundCase{8000.5, 8000},
                      RoundCase{2147483647.4, 2147483647}, RoundCase{2147483647.5, std::nullopt},
                      RoundCase{-2147483648.5, -2147483647 - 1},
                      RoundCase{-2147483649.0, std::nullopt}, RoundCase{INFINITY, std::nullopt},
                      RoundCase{NAN, std::nullopt}));

struct PartnerCase {
  int32_t given, givenSideNow, otherSideNow;
  std::optional<int32_t> partner;
};

class PartnerSide : public ::testing::TestWithParam<PartnerCase> {};

TEST_P(PartnerSide, DividesFirstAndRoundsHalfToEven) {
  const PartnerCase& c = GetParam();
  EXPECT_EQ(partnerSide(c.given, c.givenSideNow, c.otherSideNow), c.partner);
}

// The first row shows the order: 70 / 100 * 165 falls just under 115.5 and gives 115, where 70 *
// 165 / 100 is exactly 115.5 and would give 116. Ties go from 22.5 to 22 and from 7.5 to 8. A
// partner of 10000 is returned although it lies beyond the 8000 that isResizeSide accepts.
INSTANTIATE_TEST_SUITE_P(
    Table, PartnerSide,
    ::testing::Values(PartnerCase{70, 100, 165, 115},  // 115.49999999999999
                      PartnerCase{100, 640, 480, 75}, PartnerCase{30, 640, 480, 22},
                      PartnerCase{10, 640, 480, 8}, PartnerCase{5, 3000, 1000, 2},
                      PartnerCase{500, 100, 2000, 10000}, PartnerCase{640, 30, 22, 469},
                      PartnerCase{240, 480, 640, 320}, PartnerCase{0, 640, 480, 0},
                      PartnerCase{2147483647, 3, 32767, std::nullopt},
                      PartnerCase{100, 0, 480, std::nullopt}));

}  // namespace
