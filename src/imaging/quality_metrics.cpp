/*
 * Scores how close one 8-bit B,G,R picture is to another, as PSNR over the samples, PSNR over the
 * luma and mean SSIM of the luma. One serial pass gathers the squared errors. The SSIM rows are
 * then split into slices, each adding into its own slot, and the slot total is divided by the
 * number of window positions. A slice filters rows horizontally into a ring of eleven and weights
 * the ring vertically, so the square window costs two one-dimensional passes. Pictures smaller
 * than the window in either direction take a single evenly weighted window instead.
 */
#include "quality_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "jpeg/parallel_rows.h"

namespace vorlux {
namespace {

constexpr int kWindow = 11;
// These two keep the SSIM quotient defined where means or variances are zero: 2.55 squared is
// 6.5025 and 7.65 squared is 58.5225.
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// Blue comes first in memory. The factors add up to 1, so luma stays within 0..255.
float lumaOf(const uint8_t* p) { return 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2]; }

struct Weights {
  float w[kWindow];
  // Divides by the sum so that the weights add up to 1. A flat area then keeps its value, and
  // adding 128 back to a filtered mean in ssimRows is exact up to rounding.
  Weights() {
    double sum = 0, raw[kWindow];
    for (int i = 0; i < kWindow; ++i)
      sum += raw[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
    for (int i = 0; i < kWindow; ++i) w[i] = float(raw[i] / sum);
  }
};

// The five windowed moments of one row, filtered horizontally.
struct MomentRow {
  std::vector<float> mx, my, xx, yy, xy;
  void resize(size_t n) { mx.resize(n), my.resize(n), xx.resize(n), yy.resize(n), xy.resize(n); }
};

// `la` and `lb` are scratch rows of at least `width` floats, passed in so that they are not
// allocated per row. `out` must hold width - 10 entries.
void filterRow(const uint8_t* a, const uint8_t* b, int width, const Weights& g, MomentRow& out,
               std::vector<float>& la, std::vector<float>& lb) {
  // Centred on mid-grey, so the float moments keep their precision.
  for (int x = 0; x < width; ++x)
    la[size_t(x)] = lumaOf(a + 3 * x) - 128.0f, lb[size_t(x)] = lumaOf(b + 3 * x) - 128.0f;
  // Only windows lying wholly inside the row count: a width of 13 gives the three positions 0, 1
  // and 2.
  for (int x = 0; x + kWindow <= width; ++x) {
    float sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < kWindow; ++i) {
      const float u = la[size_t(x + i)], v = lb[size_t(x + i)], w = g.w[i];
      sx += w * u, sy += w * v, sxx += w * u * u, syy += w * v * v, sxy += w * u * v;
    }
    const size_t o = size_t(x);
    out.mx[o] = sx, out.my[o] = sy, out.xx[o] = sxx, out.yy[o] = syy, out.xy[o] = sxy;
  }
}

double ssimOf(double mx, double my, double vx, double vy, double cxy) {
  return ((2 * mx * my + kC1) * (2 * cxy + kC2)) / ((mx * mx + my * my + kC1) * (vx + vy + kC2));
}

// Sum of SSIM over output rows [begin, end).
double ssimRows(PixelRows a, PixelRows b, int width, int begin, int end) {
  const Weights g;
  const int outWidth = width - kWindow + 1;
  // Each slice has its own ring, so slices share no mutable state; the price is that up to ten
  // source rows are filtered again where two slices meet.
  std::vector<MomentRow> ring(kWindow);
  for (MomentRow& r : ring) r.resize(size_t(outWidth));
  std::vector<float> la(static_cast<size_t>(width)), lb(static_cast<size_t>(width));
  double sum = 0;
  for (int y = begin; y < end; ++y) {
    for (int i = 0; i < kWindow; ++i) {
      const int src = y + i;
      // The first output row fills the whole ring; each later one needs only source row y + 10.
      // That row lands in the slot of y - 1, which is no longer used: for y = 1, row 11 goes to
      // slot 11 % 11 = 0, replacing row 0.
      if (y > begin && i < kWindow - 1) continue;  // filtered for an earlier row
      filterRow(a.top + src * a.stride, b.top + src * b.stride, width, g,
                ring[size_t(src % kWindow)], la, lb);
    }
    for (int x = 0; x < outWidth; ++x) {
      double mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
      for (int i = 0; i < kWindow; ++i) {
        // Starts at the oldest row, so weight i meets source row y + i wherever the ring has
        // wrapped.
        const MomentRow& r = ring[size_t((y + i) % kWindow)];
        const double w = g.w[i];
        const size_t o = size_t(x);
        mx += w * r.mx[o], my += w * r.my[o], xx += w * r.xx[o], yy += w * r.yy[o],
            xy += w * r.xy[o];
      }
      // The means get their 128 back because SSIM compares absolute brightness. Variances and
      // covariance do not change under a shift, so they use the centred moments.
      sum += ssimOf(mx + 128.0, my + 128.0, xx - mx * mx, yy - my * my, xy - mx * my);
    }
  }
  return sum;
}

// Small pictures: one window over everything, evenly weighted.
double ssimWhole(PixelRows a, PixelRows b, int width, int height) {
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = lumaOf(a.top + y * a.stride + 3 * x),
                   v = lumaOf(b.top + y * b.stride + 3 * x);
      sx += u, sy += v, sxx += u * u, syy += v * v, sxy += u * v;
    }
  const double n = double(width) * height;
  const double mx = sx / n, my = sy / n;
  return ssimOf(mx, my, sxx / n - mx * mx, syy / n - my * my, sxy / n - mx * my);
}

double psnrOf(double squaredError, double samples) {
  // Equal pictures would otherwise divide by zero. As a worked value, a mean squared error of 1
  // gives 10 * log10(65025), about 48.13 dB.
  if (squaredError == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * samples / squaredError);
}

}  // namespace

QualityMetrics measureQuality(PixelRows source, PixelRows compressed, int width, int height,
                              int threads) {
  QualityMetrics m;
  if (width < 1 || height < 1) return m;
  if (threads <= 0) threads = jpeg::defaultThreadCount();

  double rgbError = 0, lumaError = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = source.top + y * source.stride;
    const uint8_t* b = compressed.top + y * compressed.stride;
    for (int x = 0; x < 3 * width; ++x) rgbError += double((a[x] - b[x]) * (a[x] - b[x]));
    for (int x = 0; x < width; ++x) {
      const double d = double(lumaOf(a + 3 * x)) - double(lumaOf(b + 3 * x));
      lumaError += d * d;
    }
  }
  m.psnr = psnrOf(rgbError, 3.0 * width * height);
  m.psnrLuma = psnrOf(lumaError, double(width) * height);

  // With fewer than eleven rows or columns there would be no window position to average over.
  if (width < kWindow || height < kWindow) {
    m.ssim = ssimWhole(source, compressed, width, height);
    return m;
  }
  const int outRows = height - kWindow + 1;
  // One slot per slice, so no lock is needed; a slot that no slice fills stays zero and adds
  // nothing.
  std::vector<double> sums(size_t(threads), 0.0);
  jpeg::forEachSlice(outRows, threads, [&](int begin, int end, int part) {
    try {
      sums[size_t(part)] = ssimRows(source, compressed, width, begin, end);
    } catch (const std::bad_alloc&) {
      // A NaN in one slot makes the total NaN, so a partial sum never passes for a score. The PSNR
      // values already computed are kept.
      sums[size_t(part)] = std::numeric_limits<double>::quiet_NaN();
    }
  });
  double total = 0;
  for (double s : sums) total += s;
  m.ssim = total / (double(outRows) * double(width - kWindow + 1));
  return m;
}

QualityMetrics measureQuality(const Bitmap& source, const Bitmap& compressed, int threads) {
  if (source.width() != compressed.width() || source.height() != compressed.height()) return {};
  return measureQuality(PixelRows{source.pixels(), source.stride()},
                        PixelRows{compressed.pixels(), compressed.stride()}, source.width(),
                        source.height(), threads);
}

}  // namespace vorlux
