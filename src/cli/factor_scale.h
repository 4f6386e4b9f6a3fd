#pragma once
#include <algorithm>
#include <cmath>

#include "imaging/jpeg/jpeg_encoder.h"

namespace vorlux::cli {

// The common scale both factors move on in a search: step t equal to the
// larger base factor gives the base factors, 1 makes the larger one 1, the
// last step makes both 255; the ratio is kept, each rounded into 1..255.
class FactorScale {
 public:
  explicit FactorScale(const JpegSettings& base) : base_(base) {
    larger_ = std::max(base.luminanceFactor, base.chrominanceFactor);
    const int smaller = std::min(base.luminanceFactor, base.chrominanceFactor);
    steps_ = (255 * larger_ + smaller - 1) / smaller;
  }
  int steps() const { return steps_; }
  JpegSettings at(int t) const {
    JpegSettings s = base_;
    s.luminanceFactor = scaled(base_.luminanceFactor, t);
    s.chrominanceFactor = scaled(base_.chrominanceFactor, t);
    return s;
  }
  // Whether steps a and b give the same factors (no need to try both).
  bool same(int a, int b) const {
    const JpegSettings x = at(a), y = at(b);
    return x.luminanceFactor == y.luminanceFactor && x.chrominanceFactor == y.chrominanceFactor;
  }

 private:
  int scaled(int factor, int t) const {
    const long value = std::lround(double(factor) * t / larger_);
    return int(std::clamp(value, 1L, 255L));
  }
  JpegSettings base_;
  int larger_ = 1;
  int steps_ = 1;
};

}  // namespace vorlux::cli
