#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Small, valid ICC profiles made in the tests, and JPEG files carrying them.
namespace colour_profile_fixtures {

// A version 2 RGB display profile with wide-gamut primaries (those of
// BT.2020, adapted to D50) and a 2.2 gamma. `padding` adds a private tag of
// that many bytes, for profiles that need several JPEG markers.
std::vector<uint8_t> wideGamutProfile(size_t padding = 0);

// `jpeg` with `profile` in APP2 "ICC_PROFILE" markers right after SOI, split
// into chunks of at most 65519 bytes, the most one APP2 marker holds after its header.
std::vector<uint8_t> withColourProfile(const std::vector<uint8_t>& jpeg,
                                       const std::vector<uint8_t>& profile);

// The profile in a JPEG's APP2 markers, read by libjpeg; empty without one.
std::vector<uint8_t> colourProfileOf(const std::vector<uint8_t>& jpeg);

}  // namespace colour_profile_fixtures
