#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "picture_geometry.h"

namespace vorlux::jpeg {

// How much error a luma block's surroundings hide. Activity is the mean step
// between neighbouring samples inside each 4x4 quarter of the block, taken in
// perceptual lightness (the cube root of linear light, as the eye's cone
// responses are modelled) by scaling luma steps with that lightness's slope
// at the block's brightness. A block counts as busy as its calmest quarters:
// an edge beside a flat area rings over the whole block, and the flat part
// shows it. The block's lambda is scaled by (1 + activity / floor)^strength.
struct MaskingTuning {
  float strength = 0;  // 0: no adaptive quantisation
  float floor = 4;     // in luma steps per pixel
};

// Measures one MCU row at a time; one per thread.
class BlockMasking {
 public:
  BlockMasking(const PictureGeometry& geometry, const MaskingTuning& tuning);

  bool enabled() const { return strength_ != 0; }
  // `luma`: the MCU row's level-shifted luma samples, rows `width` apart.
  void measure(const float* luma, int width);
  // Lambda multiplier of luma block bx of block row r of the MCU row.
  float multiplier(int r, int bx) const {
    return multiplier_[size_t(r) * size_t(across_) + size_t(bx)];
  }

 private:
  float strength_;
  float inverseFloor_;
  int across_ = 0;  // luma blocks per row
  int rows_ = 0;    // luma block rows per MCU row
  std::array<float, 256> slope_{};
  std::vector<float> power_;     // the lambda multiplier of activity i / kPowerSteps
  std::vector<float> steps_[2];  // per column: steps inside the upper and lower quarters
  std::vector<float> sums_;      // per column: the block's eight samples
  std::vector<float> inside_;    // per column: 0 where a step would leave the quarter
  std::vector<float> multiplier_;
};

}  // namespace vorlux::jpeg
