#pragma once
#include "imaging/bitmap.h"
#include "imaging/imaging_context.h"
#include "imaging/status.h"

namespace vorlux {

// Resamples `source` to width x height with a Lanczos-3 filter, widened by the
// scale factor when shrinking so every source pixel contributes (area
// filtering). Runs on all cores. `target` is reshaped as needed and must not
// be `source`.
Status resample(const Bitmap& source, int width, int height, Bitmap& target);
// The same on `context`'s threads.
Status resample(const ImagingContext& context, const Bitmap& source, int width, int height,
                Bitmap& target);

}  // namespace vorlux
