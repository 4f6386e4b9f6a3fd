#pragma once
#include <cstdint>
#include <stop_token>

#include "bitmap.h"

namespace vorlux {

// B,G,R rows `stride` bytes apart.
struct PixelRows {
  const uint8_t* top = nullptr;
  int64_t stride = 0;
};

// How close a compressed picture stays to its source.
struct QualityMetrics {
  double ssim = 0;      // mean SSIM of the luma, Gaussian window 11x11, sigma 1.5
  double psnr = 0;      // dB over B, G and R; infinite when equal
  double psnrLuma = 0;  // dB over the luma alone
};

// Compares two pictures of width x height. Pictures narrower or lower than
// the window are compared as one window. `threads` 0: one per core. SSIM is
// NaN when `stop` ended the measurement early or a thread ran out of memory.
QualityMetrics measureQuality(PixelRows source, PixelRows compressed, int width, int height,
                              int threads = 0, std::stop_token stop = {});
// The same for two bitmaps of one size; zeros when the sizes differ.
QualityMetrics measureQuality(const Bitmap& source, const Bitmap& compressed, int threads = 0,
                              std::stop_token stop = {});

}  // namespace vorlux
