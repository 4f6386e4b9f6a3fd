#pragma once
#include <stop_token>

#include "imaging/bitmap.h"
#include "imaging/pixel_rows.h"
#include "imaging/result.h"

namespace vorlux {

class ImagingContext;

// SSIMULACRA2: how close `compressed` looks to `source`, on the metric's
// published scale: 100 identical, about 90 visually lossless, 70 high,
// 50 medium and 30 low quality, lower without bound. Compares two sRGB
// pictures of one size on `threads` threads (0: one per core); the result
// does not depend on the thread count. BadArgument when their sizes differ
// or are empty, Cancelled when `stop` ended the measurement early.
Result<double> measureSsimulacra2(PixelRows source, PixelRows compressed, int threads = 0,
                                  std::stop_token stop = {});
// The same on `context`'s threads.
Result<double> measureSsimulacra2(const ImagingContext& context, PixelRows source,
                                  PixelRows compressed, std::stop_token stop = {});
// The same for two bitmaps.
Result<double> measureSsimulacra2(const Bitmap& source, const Bitmap& compressed, int threads = 0,
                                  std::stop_token stop = {});
Result<double> measureSsimulacra2(const ImagingContext& context, const Bitmap& source,
                                  const Bitmap& compressed, std::stop_token stop = {});

}  // namespace vorlux
