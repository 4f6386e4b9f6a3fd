#pragma once
#include <array>
#include <cstdint>

namespace vorlux {

// The window's background colours as 0x00BBGGRR, in the order of the menu:
// white, black, dark grey, dark blue, dark green. Dark blue is blue 64,
// darker than the window's start colour (blue 96).
inline constexpr std::array<uint32_t, 5> kBackgroundColours = {0x00FFFFFF, 0x00000000, 0x00404040,
                                                               0x00400000, 0x00004000};
inline constexpr uint32_t kStartBackgroundColour = 0x00600000;
inline constexpr int kStartBackgroundChoice = 3;  // dark blue is checked at start

}  // namespace vorlux
