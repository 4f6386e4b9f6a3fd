#include "cli/target_size.h"

#include <utility>

#include "cli/factor_scale.h"

namespace vorlux::cli {

FactorSearch searchFactorsForSize(const JpegSettings& base, int64_t limit, const Encode& encode) {
  FactorSearch search;
  const FactorScale scale(base);
  const auto pair = [&](int t) {
    const JpegSettings s = scale.at(t);
    return std::make_pair(s.luminanceFactor, s.chrominanceFactor);
  };
  std::vector<uint8_t> scratch;
  // Encodes step t and tells whether it fits. The search only moves to finer
  // steps after a fit, so the latest fitting encoding is the one to keep.
  const auto tryStep = [&](int t) {
    search.status = encode(scale.at(t), scratch);
    ++search.encodes;
    if (search.status != Status::Ok) return false;
    if (int64_t(scratch.size()) > limit) return false;
    search.fits = true;
    search.settings = scale.at(t);
    std::swap(search.jpeg, scratch);
    return true;
  };

  int lo = 1, hi = scale.steps();
  if (!tryStep(hi)) {
    search.smallestBytes = scratch.size();
    return search;
  }
  if (pair(lo) == pair(hi) || tryStep(lo) || search.status != Status::Ok) return search;
  // Invariant: step hi fits, step lo does not.
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (pair(mid) == pair(hi)) {
      hi = mid;
    } else if (pair(mid) == pair(lo)) {
      lo = mid;
    } else if (tryStep(mid)) {
      hi = mid;
    } else {
      if (search.status != Status::Ok) return search;
      lo = mid;
    }
  }
  return search;
}

}  // namespace vorlux::cli
