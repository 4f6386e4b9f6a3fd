/*
 * Accepts or drops an ICC profile by its length and header fields alone, and matches its colour
 * space field to a channel count.
 */
#include "colour_profile.h"

namespace vorlux {
namespace {

constexpr size_t kHeaderBytes = 128;

uint32_t readU32be(std::span<const uint8_t> d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

}  // namespace

ColourProfile makeColourProfile(std::span<const uint8_t> bytes) {
  // The length test comes first because readU32be checks no bounds; with 128 bytes present, the
  // reads at 0 and 36 stay inside.
  if (bytes.size() < kHeaderBytes || bytes.size() > kMaxColourProfileBytes) return nullptr;
  if (readU32be(bytes, 0) != bytes.size() || readU32be(bytes, 36) != 0x61637370)  // "acsp"
    return nullptr;
  return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

bool profileSuitsComponents(std::span<const uint8_t> profile, int components) {
  if (profile.size() < kHeaderBytes) return false;
  const uint32_t space = readU32be(profile, 16);
  if (components == 3) return space == 0x52474220;  // "RGB "
  if (components == 1) return space == 0x47524159;  // "GRAY"
  return false;
}

}  // namespace vorlux
