#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/result.h"

namespace vorlux {

class ImagingContext;

// How a lossless rewrite came about.
struct LosslessRewrite {
  bool progressive = false;  // the progressive script beat the baseline file
  // The source's layout is not one the encoder writes (other sampling, RGB
  // or CMYK, separate chroma tables); libjpeg wrote its coefficients again.
  bool otherLayout = false;
};

// Writes the coefficients of the JPEG `source` again, unchanged, so every
// decoder makes exactly the same pixels of the new file: Huffman codes
// optimised, the smallest of a baseline file and the progressive scripts
// searched for these coefficients. Restart markers and arithmetic coding are not carried. Only the
// colour profile goes with them, no other marker; the caller carries the
// rest. The new file goes into `out`, which is left empty on failure.
// UnknownFormat when `source` is not a JPEG; Unsupported names the kind of
// JPEG in the message, as a decode does. The files are written on
// `context`'s threads.
Result<LosslessRewrite> optimiseJpegLosslessly(const ImagingContext& context,
                                               std::span<const uint8_t> source,
                                               std::vector<uint8_t>& out);

}  // namespace vorlux
