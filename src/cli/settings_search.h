#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/status.h"

namespace vorlux::cli {

// Encodes with the given settings into the vector (the encoder, or a model
// of it in tests).
using Encode = std::function<Status(const JpegSettings&, std::vector<uint8_t>&)>;

// The score of an encoding against the picture it was made from (higher is
// closer); a status other than Ok ends the search.
using Score = std::function<Status(const std::vector<uint8_t>& jpeg, double& score)>;

// What the search looks for: the smallest file scoring at least `leastScore`,
// or the best-scoring file of at most `mostBytes`.
struct SearchGoal {
  std::optional<double> leastScore;
  std::optional<int64_t> mostBytes;
};

struct SettingsSearch {
  Status status = Status::Ok;
  bool found = false;         // some settings met the goal
  JpegSettings settings;      // the settings chosen (when found)
  std::vector<uint8_t> jpeg;  // their encoding (when found)
  // Its score (when found); when a score cannot be reached, the best the
  // finest factors gave.
  std::optional<double> score;
  size_t smallestBytes = 0;  // when a size cannot be met, the coarsest factors' size
  int encodes = 0;
};

// Searches the factors, in quarter steps, and the sampling among
// `samplings`, for `goal`. Both factors first move together on a ladder that
// keeps `base`'s ratio (each rounded into range), bisected for where the
// goal stops being met; then the chroma factor moves alone at the luma of
// that point and the next quarter step beyond it, which lands closer to the
// goal than the common ladder can. For a score, lumas half a factor to two
// either side of the best so far are tried last, each with its chroma.
// Scores are taken to fall, and sizes to shrink, as either factor grows.
// For a score, the smallest file of every trial that reaches it is kept; for
// a size, the best-scoring of the fitting files the chroma search ends on.
SettingsSearch searchSettings(const JpegSettings& base, std::span<const Subsampling> samplings,
                              const SearchGoal& goal, const Encode& encode, const Score& score);

}  // namespace vorlux::cli
