#pragma once
#include <array>
#include <cstdint>

#include "ac_rate_model.h"
#include "dc_levels.h"

namespace vorlux::jpeg {

// Natural-order index of each zigzag position.
inline constexpr std::array<uint8_t, 64> kZigzagToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// How strongly the quantiser trades distortion for bytes. Distortion is the
// squared error in pixel units, each coefficient's weighted by
// (qRef / q)^(2 * perceptual): 0 is plain squared error, 1 counts every
// coefficient in steps of its own table entry. A block's lambda grows with
// its texture by (1 + variance / maskingFloor)^masking, as busy blocks hide
// more error than flat ones. The DC level of a flat block (no AC level, or a
// pixel variance below flatVariance) is chosen with lambda * flatDc: across a
// smooth area a DC level a step off shows as a blocking edge, which a busy
// block would hide.
struct RateDistortionTuning {
  float lambda = 0.01f;  // in qRef^2 per bit
  float perceptual = 0;
  float masking = 0.3f;
  float maskingFloor = 200;
  float flatDc = 1;
  float flatVariance = 20;  // in squared sample levels
};

// Quantises 8x8 blocks of forwardDct output for one quantisation table.
class BlockQuantiser {
 public:
  // `steps` in natural order, each 1..255.
  BlockQuantiser(const std::array<uint16_t, 64>& steps, const RateDistortionTuning& tuning);

  // Rounds every coefficient to the nearest step.
  void quantisePlain(const float* dct, int16_t* out) const;
  // Chooses the levels (and where the block ends) minimising distortion +
  // lambda * bits; every level keeps its sign and is at most the rounded one.
  // The DC level is rounded; `dc`, when given, gets what LumaDcChooser
  // needs to choose it along the scan instead. `lambdaMultiplier` is the block's
  // own multiplier of lambda (how much error its surroundings hide).
  void quantiseOptimal(const float* dct, const AcRateModel& rate, int16_t* out,
                       DcInput* dc = nullptr, float lambdaMultiplier = 1) const;
  // Distortion of an error of one step in the DC coefficient.
  float dcWeight() const { return weight_[0]; }

 private:
  float toSteps_[64];  // natural order: forwardDct output to steps
  float weight_[64];   // zigzag order: distortion of an error of one step
  float lambda_;
  float variancePerStep2_[64];  // zigzag: pixel variance of one step, / 64 / maskingFloor
  float masking_;
  float flatDc_;
  float flatVariance_;  // / maskingFloor, as the variance it is compared with
};

}  // namespace vorlux::jpeg
