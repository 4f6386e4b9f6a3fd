#pragma once
#include <cstdint>
#include <optional>

namespace vorlux {

// The sides a picture may be resampled to, in pixels.
inline constexpr int32_t kMinResizeSide = 3;
inline constexpr int32_t kMaxResizeSide = 8000;

// True when `side` is within kMinResizeSide..kMaxResizeSide.
constexpr bool isResizeSide(int64_t side) {
  return side >= kMinResizeSide && side <= kMaxResizeSide;
}

// Rounds to the nearest integer, ties to even; nullopt when the result does not
// fit a 32-bit signed integer (NaN and infinities included).
std::optional<int32_t> roundHalfEvenToInt32(double value);

// The side that follows a given one so the aspect ratio stays:
// round((given / givenSideNow) * otherSideNow) in double, division first.
// nullopt when the current side is not positive or the result does not fit.
std::optional<int32_t> partnerSide(int32_t given, int32_t givenSideNow, int32_t otherSideNow);

}  // namespace vorlux
