#pragma once
#include <array>
#include <cstdint>

namespace vorlux::jpeg {

// The example tables of the JPEG standard (Annex K.1) scaled by `percent`,
// rounded, each entry clamped to 1..255, in natural order.
std::array<uint16_t, 64> scaledLuminanceTable(int percent);
std::array<uint16_t, 64> scaledChrominanceTable(int percent);

}  // namespace vorlux::jpeg
