#pragma once
#include <cstdint>
#include <stop_token>

#include "bitmap.h"
#include "pixel_rows.h"

namespace vorlux {

// How close a compressed picture stays to its source.
struct QualityMetrics {
  double ssimulacra2 = 0;  // the perceptual score, 100 identical (see ssimulacra2.h)
  double ssim = 0;         // mean SSIM of the luma, Gaussian window 11x11, sigma 1.5
  double psnr = 0;         // dB over B, G and R; infinite when equal
  double psnrLuma = 0;     // dB over the luma alone
};

// Compares two pictures of width x height. Pictures narrower or lower than
// the window are compared as one window. `threads` 0: one per core. SSIM and
// SSIMULACRA2 are NaN when `stop` ended the measurement early or memory ran out.
QualityMetrics measureQuality(PixelRows source, PixelRows compressed, int width, int height,
                              int threads = 0, std::stop_token stop = {});
// The same for two bitmaps of one size; zeros when the sizes differ.
QualityMetrics measureQuality(const Bitmap& source, const Bitmap& compressed, int threads = 0,
                              std::stop_token stop = {});

}  // namespace vorlux
