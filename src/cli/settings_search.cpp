#include "cli/settings_search.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace vorlux::cli {
namespace {

// Factors in quarter steps, 4 x factor + quarters: the unit the search
// moves in, 1 percent of the tables. Below factor 1 the steps are all but
// 1, for a score the finest factor misses.
constexpr int kFinest = 1, kCoarsest = 4 * 255 + 3;

int fineLuma(const JpegSettings& s) { return 4 * s.luminanceFactor + s.luminanceQuarters; }
int fineChroma(const JpegSettings& s) { return 4 * s.chrominanceFactor + s.chrominanceQuarters; }

JpegSettings withFine(JpegSettings s, int luma, int chroma) {
  s.luminanceFactor = luma / 4, s.luminanceQuarters = luma % 4;
  s.chrominanceFactor = chroma / 4, s.chrominanceQuarters = chroma % 4;
  return s;
}

// The common ladder both factors climb, in quarter steps: step t equal to
// the larger base value gives the base, kFinest makes the larger one the
// finest, the last step makes both the coarsest; the ratio is kept, each
// rounded into range.
class FactorLadder {
 public:
  explicit FactorLadder(const JpegSettings& base) : base_(base) {
    luma_ = fineLuma(base), chroma_ = fineChroma(base);
    larger_ = std::max(luma_, chroma_);
    const int smaller = std::min(luma_, chroma_);
    steps_ = (kCoarsest * larger_ + smaller - 1) / smaller;
  }
  int steps() const { return steps_; }
  int baseStep() const { return larger_; }
  JpegSettings at(int t, Subsampling sampling) const {
    JpegSettings s = withFine(base_, scaled(luma_, t), scaled(chroma_, t));
    s.subsampling = sampling;
    return s;
  }

 private:
  int scaled(int value, int t) const {
    const long v = std::lround(double(value) * t / larger_);
    return int(std::clamp(v, long(kFinest), long(kCoarsest)));
  }
  JpegSettings base_;
  int luma_ = kFinest, chroma_ = kFinest, larger_ = kFinest;
  int steps_ = 1;
};

// The last x in [lo, hi] where `pass` holds, for a `pass` that holds up to
// some x and not after it; nullopt when it fails at lo. Gallops out from
// `guess` before bisecting, so a guess near the answer costs few trials.
template <class Pass>
std::optional<int> lastPassing(int lo, int hi, int guess, Pass pass) {
  int good = lo - 1, bad = hi + 1;  // pass(good) and !pass(bad) where they lie inside
  const int start = std::clamp(guess, lo, hi);
  if (pass(start)) {
    good = start;
    for (int step = 1; good < hi; step *= 2) {
      const int next = std::min(hi, good + step);
      if (!pass(next)) {
        bad = next;
        break;
      }
      good = next;
    }
  } else {
    bad = start;
    for (int step = 1; bad > lo; step *= 2) {
      const int next = std::max(lo, bad - step);
      if (pass(next)) {
        good = next;
        break;
      }
      bad = next;
    }
    if (good < lo) return std::nullopt;
  }
  while (bad - good > 1) {
    const int mid = good + (bad - good) / 2;
    (pass(mid) ? good : bad) = mid;
  }
  return good;
}

class Searcher {
 public:
  Searcher(const SearchGoal& goal, const Encode& encode, const Score& score, SettingsSearch& result)
      : goal_(goal), encode_(encode), score_(score), result_(result) {}

  bool failed() const { return result_.status != Status::Ok; }

  // Whether `s` meets the goal's bound (reaches the score, fits the size);
  // false on a failure, which ends the search. Each setting is encoded once.
  bool meets(const JpegSettings& s) {
    if (failed()) return false;
    const auto found = trials_.find(key(s));
    if (found != trials_.end()) return found->second.meets;
    Trial trial;
    ++result_.encodes;
    result_.status = encode_(s, scratch_);
    if (failed()) return false;
    trial.bytes = scratch_.size();
    if (goal_.leastScore) {
      double reached = 0;
      result_.status = score_(scratch_, reached);
      if (failed()) return false;
      trial.meets = reached >= *goal_.leastScore;
      if (!trial.meets && !result_.found)
        result_.score = std::max(result_.score.value_or(reached), reached);
      if (trial.meets && (!result_.found || trial.bytes < result_.jpeg.size())) keep(s, reached);
    } else {
      trial.meets = int64_t(trial.bytes) <= *goal_.mostBytes;
      if (!result_.found)
        result_.smallestBytes =
            std::min(result_.smallestBytes ? result_.smallestBytes : SIZE_MAX, trial.bytes);
      // A fitting file may become a candidate; kept until the search moves on.
      if (trial.meets) fitting_[key(s)] = scratch_;
    }
    trials_.emplace(key(s), trial);
    return trial.meets;
  }

  // For a size: makes the fitting `s`, encoded by an earlier `meets` of
  // this sampling, a candidate.
  void propose(const JpegSettings& s) {
    auto found = fitting_.find(key(s));
    if (found != fitting_.end()) candidates_.push_back({s, std::move(found->second)});
  }
  // Lets go of the fitting files no candidate took.
  void forgetFitting() { fitting_.clear(); }

  // For a size: scores the candidates and keeps the best (the smaller file
  // on a tie).
  void chooseCandidate() {
    for (Candidate& c : candidates_) {
      if (failed()) return;
      double reached = 0;
      result_.status = score_(c.jpeg, reached);
      if (failed()) return;
      const bool better = !result_.found || reached > *result_.score ||
                          (reached == *result_.score && c.jpeg.size() < result_.jpeg.size());
      if (better) {
        std::swap(scratch_, c.jpeg);
        keep(c.settings, reached);
      }
    }
    candidates_.clear();
  }

 private:
  struct Trial {
    bool meets = false;
    size_t bytes = 0;
  };
  struct Candidate {
    JpegSettings settings;
    std::vector<uint8_t> jpeg;
  };
  static std::tuple<int, int, int> key(const JpegSettings& s) {
    return {fineLuma(s), fineChroma(s), int(s.subsampling)};
  }
  void keep(const JpegSettings& s, double reached) {
    result_.found = true;
    result_.settings = s;
    result_.score = reached;
    std::swap(result_.jpeg, scratch_);
  }

  const SearchGoal& goal_;
  const Encode& encode_;
  const Score& score_;
  SettingsSearch& result_;
  std::vector<uint8_t> scratch_;
  std::map<std::tuple<int, int, int>, Trial> trials_;
  std::map<std::tuple<int, int, int>, std::vector<uint8_t>> fitting_;
  std::vector<Candidate> candidates_;
};

}  // namespace

SettingsSearch searchSettings(const JpegSettings& base, std::span<const Subsampling> samplings,
                              const SearchGoal& goal, const Encode& encode, const Score& score) {
  SettingsSearch result;
  Searcher searcher(goal, encode, score, result);
  const bool forScore = goal.leastScore.has_value();
  const FactorLadder ladder(base);
  const int steps = ladder.steps();
  // The chroma factor alone at `luma`, from `guess`: the coarsest that
  // reaches a score, the finest that fits a size.
  const auto chromaFor = [&](const JpegSettings& sampled, int luma,
                             int guess) -> std::optional<JpegSettings> {
    if (luma < kFinest || luma > kCoarsest) return std::nullopt;
    const auto chromaOf = [&](int y) { return forScore ? y : kFinest + kCoarsest - y; };
    const std::optional<int> last = lastPassing(kFinest, kCoarsest, chromaOf(guess), [&](int y) {
      return searcher.meets(withFine(sampled, luma, chromaOf(y)));
    });
    if (!last) return std::nullopt;
    return withFine(sampled, luma, chromaOf(*last));
  };
  int guess = ladder.baseStep();
  for (const Subsampling sampling : samplings) {
    JpegSettings sampled = base;
    sampled.subsampling = sampling;
    // A score is met up to some step, a size from some step on: x counts
    // steps from the end that meets the goal.
    const auto stepOf = [&](int x) { return forScore ? x : steps + kFinest - x; };
    const std::optional<int> last = lastPassing(kFinest, steps, stepOf(guess), [&](int x) {
      return searcher.meets(ladder.at(stepOf(x), sampling));
    });
    if (searcher.failed()) return result;
    if (!last) continue;
    guess = stepOf(*last);
    const JpegSettings boundary = ladder.at(guess, sampling);
    // The chroma factor alone, at the boundary's luma and its neighbour
    // beyond the goal: coarser luma for a score, finer for a size.
    const int luma = fineLuma(boundary);
    for (const int l : {luma, luma + (forScore ? 1 : -1)}) {
      const std::optional<JpegSettings> s = chromaFor(sampled, l, fineChroma(boundary));
      if (searcher.failed()) return result;
      if (s && !forScore) searcher.propose(*s);
    }
    searcher.forgetFitting();
  }
  // For a score, the best sampling's luma half a factor, one and two
  // either side, each with the chroma that just reaches the score: the
  // balance of the two that the common ladder's ratio missed.
  if (forScore && result.found) {
    const JpegSettings best = result.settings;
    for (const int d : {-8, -4, -2, 2, 4, 8}) {
      chromaFor(best, fineLuma(best) + d, fineChroma(best));
      if (searcher.failed()) return result;
    }
  }
  searcher.chooseCandidate();
  return result;
}

}  // namespace vorlux::cli
