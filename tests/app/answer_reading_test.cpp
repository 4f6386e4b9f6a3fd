/*
 * Checks how typed text becomes a 32-bit whole number, with a table of inputs and two very long
 * ones. Text without a leading number reads as 0, while a number outside the 32-bit range gives
 * nullopt, so callers can tell the two apart.
 */
#include "app/answer_reading.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>

namespace vorlux {

namespace {

struct ReadingCase {
  const char16_t* text;
  std::optional<int32_t> value;  // nullopt: does not fit 32 bits
};

class AnswerReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(AnswerReading, ReadsTheLeadingNumberRoundedHalfToEven) {
  const ReadingCase& c = GetParam();
  EXPECT_EQ(vorlux::readAnswer(QString::fromUtf16(c.text)), c.value)
      << QString::fromUtf16(c.text).toStdString();
}

// Ties go to the even neighbour: "25e-1" is 2.5 and gives 2, while "3.5" gives 4. Blanks, tabs and
// line feeds inside a number are skipped, so " \t7\n0" is 70, but a carriage return ends it, as in
// "4\r2". An exponent without digits is dropped: "1e+" is 1. The range applies after rounding, so
// "2147483647.4" still fits.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerReading,
    ::testing::Values(
        ReadingCase{u"12abc", 12}, ReadingCase{u"1 200", 1200}, ReadingCase{u"1200,7", 1200},
        ReadingCase{u"2.5", 2}, ReadingCase{u"3.5", 4}, ReadingCase{u"8000.5", 8000},
        ReadingCase{u"8001.5", 8002}, ReadingCase{u"-2.5", -2}, ReadingCase{u"0.5", 0},
        ReadingCase{u"1.5", 2}, ReadingCase{u"abc", 0}, ReadingCase{u"", 0}, ReadingCase{u"   ", 0},
        ReadingCase{u"-", 0}, ReadingCase{u"+", 0}, ReadingCase{u".", 0}, ReadingCase{u"-5", -5},
        ReadingCase{u"+7", 7}, ReadingCase{u"- 5", -5}, ReadingCase{u"1e3", 1000},
        ReadingCase{u"1E3", 1000}, ReadingCase{u"25e-1", 2}, ReadingCase{u"1e", 1},
        ReadingCase{u"1e+", 1}, ReadingCase{u"1.5e1x", 15}, ReadingCase{u" \t7\n0", 70},
        ReadingCase{u"4\r2", 4}, ReadingCase{u".5e3", 500}, ReadingCase{u"5.", 5},
        ReadingCase{u"12ž3", 12}, ReadingCase{u"١٢", 0}, ReadingCase{u"2147483647", 2147483647},
        ReadingCase{u"-2147483648", -2147483647 - 1}, ReadingCase{u"2147483647.4", 2147483647},
        ReadingCase{u"2147483648", std::nullopt}, ReadingCase{u"-2147483649", std::nullopt},
        ReadingCase{u"123456789012345678901234567890", std::nullopt},
        ReadingCase{u"1e400", std::nullopt}, ReadingCase{u"-1e400", std::nullopt},
        ReadingCase{u"1e-400", 0}, ReadingCase{u"0e99999", 0},
        ReadingCase{u"1e99999999999999999999", std::nullopt}));

// The length itself is no reason to refuse: 100000 nines overflow, but as many zeros before "12"
// still give 12.
TEST(AnswerReading, VeryLongAnswerIsRefusedNotMisread) {
  EXPECT_EQ(vorlux::readAnswer(QString(100000, u'9')), std::nullopt);
  EXPECT_EQ(vorlux::readAnswer(QString(100000, u'0') + QStringLiteral("12")), 12);
}

}  // namespace

}  // namespace vorlux
