#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/status.h"

namespace vorlux::cli {

// Encodes with the given settings into the vector (the encoder, or a model
// of it in tests).
using Encode = std::function<Status(const JpegSettings&, std::vector<uint8_t>&)>;

struct FactorSearch {
  Status status = Status::Ok;
  bool fits = false;          // some factors gave a file within the limit
  JpegSettings settings;      // the factors chosen (when fits)
  std::vector<uint8_t> jpeg;  // their encoding (when fits)
  size_t smallestBytes = 0;   // the coarsest encoding's size (when it does not fit)
  int encodes = 0;
};

// The finest factors whose encoding is at most `limit` bytes. Both factors
// move together on one scale that keeps their ratio (each rounded and held
// within 1..255), searched by bisection; `base` gives the ratio and the
// remaining settings.
FactorSearch searchFactorsForSize(const JpegSettings& base, int64_t limit, const Encode& encode);

}  // namespace vorlux::cli
