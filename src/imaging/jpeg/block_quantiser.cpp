#include "block_quantiser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "forward_dct.h"
#include "zigzag_mask.h"

namespace vorlux::jpeg {

namespace {

constexpr int kMaxAc = 1023;  // 10 magnitude bits in 8-bit JPEG
constexpr int kMaxDc = 1023;
constexpr int kZrl = 0xF0;

// floor(x + 0.5) without floor, a library call on plain x86-64; exact for
// every x the quantiser sees (well inside the int range).
inline int roundToInt(float x) {
  const float t = x + 0.5f;
  const int i = static_cast<int>(t);
  return i - int(float(i) > t);
}

// Bit k set when c[k] rounds (as roundToInt does) to a nonzero level.
uint64_t roundsToNonzero(const float* c) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128 half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  for (int i = 0; i < 64; i += 4) {
    const __m128 t = _mm_add_ps(_mm_loadu_ps(c + i), half);
    const __m128 outside = _mm_or_ps(_mm_cmplt_ps(t, zero), _mm_cmpge_ps(t, one));
    mask |= uint64_t(unsigned(_mm_movemask_ps(outside))) << i;
  }
#else
  for (int k = 0; k < 64; ++k) {
    const float t = c[k] + 0.5f;
    mask |= uint64_t(t < 0.0f || t >= 1.0f) << k;
  }
#endif
  return mask;
}

}  // namespace

BlockQuantiser::BlockQuantiser(const std::array<uint16_t, 64>& steps,
                               const RateDistortionTuning& tuning)
    : masking_(tuning.masking),
      flatDc_(tuning.flatDc),
      flatVariance_(tuning.flatVariance / tuning.maskingFloor) {
  double logSum = 0;
  for (int k = 1; k < 64; ++k) logSum += std::log(double(steps[size_t(k)]));
  const double qRef = std::exp(logSum / 63.0);
  for (int n = 0; n < 64; ++n) toSteps_[n] = float(1.0 / (dctOutputScale(n) * steps[size_t(n)]));
  for (int k = 0; k < 64; ++k) {
    const double q = steps[kZigzagToNatural[size_t(k)]];
    weight_[k] = float(q * q * std::pow(qRef / q, 2.0 * tuning.perceptual));
    variancePerStep2_[k] = float(q * q / 64.0 / tuning.maskingFloor);
  }
  variancePerStep2_[0] = 0;  // the DC level is brightness, not texture
  lambda_ = float(tuning.lambda * qRef * qRef);
}

void BlockQuantiser::quantisePlain(const float* dct, int16_t* out) const {
  for (int n = 0; n < 64; ++n) {
    const int limit = n == 0 ? kMaxDc : kMaxAc;
    out[n] = int16_t(std::clamp(roundToInt(dct[n] * toSteps_[n]), -limit - (n == 0), limit));
  }
}

void BlockQuantiser::quantiseOptimal(const float* dct, const AcRateModel& rate, int16_t* out,
                                     DcInput* dc, float lambdaMultiplier) const {
  float c[64];
  for (int k = 0; k < 64; ++k) {
    const int n = kZigzagToNatural[size_t(k)];
    c[k] = dct[n] * toSteps_[n];
  }
  out[0] = int16_t(std::clamp(roundToInt(c[0]), -kMaxDc - 1, kMaxDc));

  // Levels only ever move toward zero, so a block that rounds to no AC level
  // has nothing to choose (most blocks of a coarse or flat picture).
  uint64_t kept = roundsToNonzero(c) & ~uint64_t(1);  // AC positions only
  if (!kept) {
    for (int n = 1; n < 64; ++n) out[n] = 0;
    if (dc) *dc = {c[0], lambda_ * lambdaMultiplier * flatDc_};
    return;
  }

  // Texture of the block, for the masking term of lambda. Eight partial
  // sums: one chain of 63 additions would stall on their latency.
  float lambda = lambda_ * lambdaMultiplier;
  if (masking_ > 0 || dc) {
    float part[8] = {};
    for (int base = 0; base < 64; base += 8)
      for (int i = 0; i < 8; ++i)
        part[i] += c[base + i] * c[base + i] * variancePerStep2_[base + i];  // [0] is 0: DC
    const float variance =
        ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    if (masking_ > 0) lambda *= std::pow(1.0f + variance, masking_);
    if (dc) *dc = {c[0], variance < flatVariance_ ? lambda * flatDc_ : lambda};
  }

  // cost[k]: least distortion + lambda * bits of positions 1..k when k holds
  // the last nonzero level so far; zeroCost is the distortion of zeroing 1..k.
  float zeroCost[64];
  float cost[64];
  int16_t level[64];
  int8_t from[64];
  int8_t nonzero[64];
  int nonzeroCount = 0;
  float error[64];
  error[0] = 0;
  for (int k = 1; k < 64; ++k) error[k] = c[k] * c[k] * weight_[k];
  // Prefix sums in eight runs of eight, whose short chains the processor
  // overlaps, joined by a chain of eight.
  float offset = 0;
  for (int base = 0; base < 64; base += 8) {
    float run = 0;
    for (int i = 0; i < 8; ++i) {
      run += error[base + i];
      zeroCost[base + i] = offset + run;
    }
    offset += run;
  }

  // A level at k after the last one at j: within one band, the run between
  // them; from another band, also j's band ending early, the bands between
  // left empty and k's band entered, its run counted from the band's start.
  // leaving[i] holds what the level at nonzero[i] adds when the next one is
  // in a later band, less the empty bands up to that band.
  const AcBands& bands = rate.bands;
  float emptyBefore[kMaxAcBands + 1];  // bits of bands 0..b-1 left empty
  emptyBefore[0] = 0;
  for (size_t b = 0; b < size_t(bands.count); ++b)
    emptyBefore[b + 1] = emptyBefore[b] + rate.endBits[b];
  float leaving[64];
  const auto leavingBits = [&](int j) {
    if (j == 0) return 0.0f;  // before the first band
    const size_t b = rate.bandOf[size_t(j)];
    return (j < bands.last[b] ? rate.endBits[b] : 0.0f) - emptyBefore[b + 1];
  };
  cost[0] = 0;
  leaving[0] = 0;
  nonzero[nonzeroCount++] = 0;
  for (; kept; kept &= kept - 1) {
    const int k = std::countr_zero(kept);
    const int rounded = std::clamp(roundToInt(c[k]), -kMaxAc, kMaxAc);
    // Candidates: the rounded level and one step nearer zero (zero itself is
    // a longer run, covered by the predecessors below).
    const int magnitude = rounded < 0 ? -rounded : rounded;
    const int sign = rounded < 0 ? -1 : 1;
    const size_t band = rate.bandOf[size_t(k)];
    const uint8_t* code = rate.bits[band].data();
    const float zrlBits = code[kZrl];
    const int bandStart = bands.first[band];
    const float entering = emptyBefore[band] + rate.enterBits[band];
    float best = std::numeric_limits<float>::infinity();
    int bestLevel = 0, bestFrom = 0;
    for (int m = magnitude; m >= std::max(1, magnitude - 1); --m) {
      const float err = c[k] - float(sign * m);
      const float distortion = err * err * weight_[k];
      const int size = magnitudeBits(m);
      for (int i = 0; i < nonzeroCount; ++i) {
        const int j = nonzero[i];
        const bool sameBand = j >= bandStart;
        const int run = k - (sameBand ? j + 1 : bandStart);
        const float bits = float((run >> 4)) * zrlBits + code[size_t(((run & 15) << 4) | size)] +
                           float(size) + (sameBand ? 0.0f : leaving[i] + entering);
        const float total = cost[j] + (zeroCost[k - 1] - zeroCost[j]) + distortion + lambda * bits;
        if (total < best) best = total, bestLevel = sign * m, bestFrom = j;
      }
    }
    cost[k] = best;
    level[k] = int16_t(bestLevel);
    from[k] = int8_t(bestFrom);
    leaving[nonzeroCount] = leavingBits(k);
    nonzero[nonzeroCount++] = int8_t(k);
  }

  // Where the block ends: after its last kept level, its band ending there
  // and every later band left empty.
  float best = std::numeric_limits<float>::infinity();
  int last = 0;
  const float allEmpty = emptyBefore[bands.count];
  for (int i = 0; i < nonzeroCount; ++i) {
    const int j = nonzero[i];
    const float total = cost[j] + (zeroCost[63] - zeroCost[j]) + lambda * (leaving[i] + allEmpty);
    if (total < best) best = total, last = j;
  }
  for (int n = 1; n < 64; ++n) out[n] = 0;
  for (int k = last; k > 0; k = from[k]) out[kZigzagToNatural[size_t(k)]] = level[k];
}

}  // namespace vorlux::jpeg
