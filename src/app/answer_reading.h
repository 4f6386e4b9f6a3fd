#pragma once
#include <QStringView>
#include <cstdint>
#include <optional>

#include "imaging/resample/resize_rules.h"

namespace vorlux {

// Reads a typed answer as a number: blanks, tabs and line feeds anywhere are
// skipped, then the longest leading number (sign, digits, point and digits,
// exponent) counts and the rest is ignored; a comma ends the number. Nothing
// readable gives 0. The value is rounded to the nearest integer, ties to even.
// nullopt when the rounded value does not fit a 32-bit signed integer.
std::optional<int32_t> readAnswer(QStringView text);

}  // namespace vorlux
