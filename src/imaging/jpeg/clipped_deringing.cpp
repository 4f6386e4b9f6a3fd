#include "clipped_deringing.h"

#include <algorithm>

#include "block_quantiser.h"

namespace vorlux::jpeg {
namespace {

constexpr float kWhite = 127.0f;  // level-shifted luma of pure white
// A sample within half a level of white rounds to it in any 8-bit path.
constexpr float kWhiteFrom = kWhite - 0.5f;
// Higher overshoots cost more bits than they save ringing.
constexpr float kMostOvershoot = 31.0f;

}  // namespace

// The block is walked in zigzag order, which always steps to a neighbouring
// sample, so each run of white samples is a stretch of a line. It becomes a
// cubic (Hermite) curve from white back to white that leaves with the slope
// at which the line entered the run and arrives with the slope at which it
// leaves: never below white, and at most `room` above it.
bool deringClipped(const float samples[64], float deringed[64], float dcStep) {
  // Most blocks hold no white: a count, which vectorises, settles them.
  int white = 0;
  for (int n = 0; n < 64; ++n) white += samples[n] >= kWhiteFrom;
  if (white == 0 || white == 64) return false;
  float sum = 0;
  for (int n = 0; n < 64; ++n) sum += samples[n];
  // Finer tables ring less and need less. The block's mean stays at most
  // white, so its DC level stays in range.
  const float room = std::min({kMostOvershoot, 2 * dcStep, (64 * kWhite - sum) / float(white)});
  if (room <= 0) return false;

  float line[64];  // the samples as they were, in zigzag order
  for (int k = 0; k < 64; ++k) line[k] = samples[kZigzagToNatural[size_t(k)]];
  std::copy(samples, samples + 64, deringed);
  // The slope into a run: at least the step up from the last sample before
  // it, since the one before that may itself be flattened or falling.
  auto slopeInto = [&](int near, int far) {
    const float a = line[near], b = far >= 0 && far < 64 ? line[far] : a;
    return std::max(a - b, kWhite - a);
  };
  for (int k = 0; k < 64;) {
    if (line[k] < kWhiteFrom) {
      ++k;
      continue;
    }
    const int start = k;
    while (k < 64 && line[k] >= kWhiteFrom) ++k;
    const int end = k;  // the first sample after the run, or 64
    float rising = start > 0 ? slopeInto(start - 1, start - 2) : 0;
    float falling = end < 64 ? slopeInto(end, end + 1) : 0;
    if (start == 0) rising = falling;
    if (end == 64) falling = rising;
    const int length = end - start;
    for (int i = start; i < end; ++i) {
      const float t = float(i - start + 1) / float(length + 1);
      const float rise = float(length) * t * (1 - t) * (rising * (1 - t) + falling * t);
      deringed[kZigzagToNatural[size_t(i)]] = kWhite + std::min(rise, room);
    }
  }
  return true;
}

}  // namespace vorlux::jpeg
