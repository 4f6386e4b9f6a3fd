#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vorlux {

// An ICC colour profile embedded in a picture, carried unchanged from the
// source file into the JPEG we write. Shared and immutable: a picture and its
// resampled copies hold the same bytes. Null when the source has none.
using ColourProfile = std::shared_ptr<const std::vector<uint8_t>>;

// Larger profiles are dropped: real ones (even with big lookup tables) stay
// well below, and a JPEG could not carry much more (255 markers of 64 KB).
inline constexpr size_t kMaxColourProfileBytes = 4 * 1024 * 1024;

// The profile in `bytes`, or null when there is none worth keeping: empty,
// over kMaxColourProfileBytes, or without a sound ICC header (too short,
// a size field that disagrees with the length, no "acsp" signature).
// Throws std::bad_alloc.
ColourProfile makeColourProfile(std::span<const uint8_t> bytes);

// True when `profile` describes pictures of `components` channels: an RGB
// profile for 3, a grey one for 1. A JPEG's profile must match its colour
// components, so a greyscale save cannot carry an RGB profile.
bool profileSuitsComponents(std::span<const uint8_t> profile, int components);

}  // namespace vorlux
