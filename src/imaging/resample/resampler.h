#pragma once
#include "imaging/bitmap.h"
#include "imaging/imaging_context.h"
#include "imaging/result.h"

namespace vorlux {

// Resamples `source` to width x height with a Lanczos-3 filter, widened by the
// shrinking ratio so every source pixel contributes (area
// filtering). Runs on all cores. `target` is reshaped as needed and must not
// be `source`.
Result<void> resample(const Bitmap& source, int width, int height, Bitmap& target);
// The same on `context`'s threads.
Result<void> resample(const ImagingContext& context, const Bitmap& source, int width, int height,
                      Bitmap& target);

}  // namespace vorlux
