#pragma once
#include <QStringView>
#include <cstdint>
#include <optional>

namespace vorlux {

// Reads a typed answer as a number: blanks, tabs and line feeds anywhere are
// skipped, then the longest leading number (sign, digits, point and digits,
// exponent) counts and the rest is ignored; a comma ends the number. Nothing
// readable gives 0. The value is rounded to the nearest integer, ties to even.
// nullopt when the rounded value does not fit a 32-bit signed integer.
std::optional<int32_t> readAnswer(QStringView text);

// Rounds to the nearest integer, ties to even; nullopt when the result does not
// fit a 32-bit signed integer (NaN and infinities included).
std::optional<int32_t> roundHalfEvenToInt32(double value);

// The side that follows the typed one so the aspect ratio stays:
// round((typed / typedSideNow) * otherSideNow) in double, division first.
// nullopt when the current side is not positive or the result does not fit.
std::optional<int32_t> partnerSide(int32_t typed, int32_t typedSideNow, int32_t otherSideNow);

}  // namespace vorlux
