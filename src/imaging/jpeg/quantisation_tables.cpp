#include "quantisation_tables.h"

#include <algorithm>

namespace vorlux::jpeg {
namespace {

constexpr uint16_t kLuminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                     58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                     22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                     77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                     103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
constexpr uint16_t kChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

std::array<uint16_t, 64> scaled(const uint16_t (&base)[64], int percent) {
  std::array<uint16_t, 64> table;
  for (size_t k = 0; k < 64; ++k)
    table[k] =
        uint16_t(std::clamp((int64_t(base[k]) * percent + 50) / 100, int64_t(1), int64_t(255)));
  return table;
}

}  // namespace

std::array<uint16_t, 64> scaledLuminanceTable(int percent) { return scaled(kLuminance, percent); }
std::array<uint16_t, 64> scaledChrominanceTable(int percent) {
  return scaled(kChrominance, percent);
}

}  // namespace vorlux::jpeg
