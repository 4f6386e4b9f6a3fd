#pragma once
#include <cstdint>
#include <stop_token>

#include "imaging/bitmap.h"
#include "imaging/pixel_rows.h"
#include "imaging/result.h"

namespace vorlux {

class ImagingContext;

// How close a compressed picture stays to its source.
struct QualityMetrics {
  double ssimulacra2 = 0;  // the perceptual score, 100 identical (see ssimulacra2.h)
  double ssim = 0;         // mean SSIM of the luma, Gaussian window 11x11, sigma 1.5
  double psnr = 0;         // dB over B, G and R; infinite when equal
  double psnrLuma = 0;     // dB over the luma alone
};

// Compares two pictures of one size on `context`'s threads. Pictures
// narrower or lower than the window are compared as one window. BadArgument
// when their sizes differ or are empty, Cancelled when `stop` ended the
// measurement early.
Result<QualityMetrics> measureQuality(const ImagingContext& context, PixelRows source,
                                      PixelRows compressed, std::stop_token stop = {});
// The same for two bitmaps.
Result<QualityMetrics> measureQuality(const ImagingContext& context, const Bitmap& source,
                                      const Bitmap& compressed, std::stop_token stop = {});
// The same on a context of its own, one thread per core.
Result<QualityMetrics> measureQuality(const Bitmap& source, const Bitmap& compressed);

}  // namespace vorlux
