#include "cli/target_quality.h"

#include <utility>

#include "cli/factor_scale.h"

namespace vorlux::cli {

QualitySearch searchFactorsForQuality(const JpegSettings& base, double target, const Encode& encode,
                                      const Score& score) {
  QualitySearch search;
  const FactorScale scale(base);
  std::vector<uint8_t> scratch;
  // Encodes and scores step t; tells whether it reaches the target. The
  // search only moves to coarser steps after a success, so the latest
  // success is the one to keep.
  const auto tryStep = [&](int t) {
    ++search.encodes;
    search.status = encode(scale.at(t), scratch);
    if (search.status != Status::Ok) return false;
    double reached = 0;
    search.status = score(scratch, reached);
    if (search.status != Status::Ok) return false;
    if (!search.reached) search.score = reached;
    if (reached < target) return false;
    search.reached = true;
    search.settings = scale.at(t);
    search.score = reached;
    std::swap(search.jpeg, scratch);
    return true;
  };

  int lo = 1, hi = scale.steps();
  if (!tryStep(lo) || scale.same(lo, hi) || tryStep(hi) || search.status != Status::Ok)
    return search;
  // Invariant: step lo reaches the target, step hi does not.
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (scale.same(mid, lo)) {
      lo = mid;
    } else if (scale.same(mid, hi)) {
      hi = mid;
    } else if (tryStep(mid)) {
      lo = mid;
    } else {
      if (search.status != Status::Ok) return search;
      hi = mid;
    }
  }
  return search;
}

}  // namespace vorlux::cli
