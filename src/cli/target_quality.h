#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "cli/target_size.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/status.h"

namespace vorlux::cli {

// The score of an encoding against the picture it was made from (higher is
// closer); a status other than Ok ends the search.
using Score = std::function<Status(const std::vector<uint8_t>& jpeg, double& score)>;

struct QualitySearch {
  Status status = Status::Ok;
  bool reached = false;       // some factors gave a file scoring at least the target
  JpegSettings settings;      // the factors chosen (when reached)
  std::vector<uint8_t> jpeg;  // their encoding (when reached)
  double score = 0;           // its score; when not reached, that of the finest factors
  int encodes = 0;
};

// The coarsest factors whose encoding scores at least `target`, on the
// common scale of searchFactorsForSize and by the same bisection (scores
// taken to fall as the factors grow); `base` gives the ratio and the other
// settings.
QualitySearch searchFactorsForQuality(const JpegSettings& base, double target, const Encode& encode,
                                      const Score& score);

}  // namespace vorlux::cli
