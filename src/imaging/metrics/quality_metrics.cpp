/*
 * Rates a compressed picture against its source by PSNR over the colour samples, PSNR over the
 * luma, SSIMULACRA2 and mean SSIM of the luma. One pass over the rows sums the squared errors for
 * both PSNRs, then the perceptual score is measured, and SSIM comes last. For SSIM the output rows
 * are cut into slices run on the context's threads; each slice keeps its own filtered rows and
 * writes one sum, and the sums are joined at the end. The bitmap overloads lead into the one
 * taking pixel rows.
 */
#include "quality_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "imaging/core_boundary.h"
#include "imaging/imaging_context.h"
#include "ssimulacra2.h"

namespace vorlux {
namespace {

constexpr int kWindow = 11;
// With kC2 this keeps the SSIM quotient defined where means and variances are zero: two black
// areas give kC1 * kC2 over itself, so 1.
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// Pixels are stored B, G, R. The weights add up to 1, so a grey pixel keeps its value and luma
// stays within 0..255.
float lumaOf(const uint8_t* p) { return 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2]; }

struct Weights {
  float w[kWindow];
  // Dividing by the sum makes the taps add up to 1, so filtering a flat area returns its own
  // value. Tap 5 is the centre; the end taps weigh about 0.004 of it.
  Weights() {
    double sum = 0, raw[kWindow];
    for (int i = 0; i < kWindow; ++i)
      sum += raw[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
    for (int i = 0; i < kWindow; ++i) w[i] = float(raw[i] / sum);
  }
};

// The windowed moments of one row, filtered horizontally: means of x and y,
// and of x*x, y*y and x*y.
constexpr int kMoments = 5;
struct MomentRow {
  std::vector<float> m[kMoments];
  void resize(size_t n) {
    for (std::vector<float>& v : m) v.resize(n);
  }
};

// Per-row working arrays of one thread.
struct Scratch {
  std::vector<float> values[kMoments];  // luma of x and y, their products
  std::vector<float> sum[kMoments];     // vertical sums
  std::vector<float> ssim;
  Scratch(int width, int outWidth) {
    for (std::vector<float>& v : values) v.resize(size_t(width));
    for (std::vector<float>& v : sum) v.resize(size_t(outWidth));
    ssim.resize(size_t(outWidth));
  }
};

// Loops run tap by tap across the row, so the compiler vectorises them.
void filterRow(const uint8_t* a, const uint8_t* b, int width, const Weights& g, MomentRow& out,
               Scratch& s) {
  float* u = s.values[0].data();
  float* v = s.values[1].data();
  // Centred on mid-grey, so the float moments keep their precision.
  for (int x = 0; x < width; ++x)
    u[x] = lumaOf(a + 3 * x) - 128.0f, v[x] = lumaOf(b + 3 * x) - 128.0f;
  float* uu = s.values[2].data();
  float* vv = s.values[3].data();
  float* uv = s.values[4].data();
  for (int x = 0; x < width; ++x) uu[x] = u[x] * u[x], vv[x] = v[x] * v[x], uv[x] = u[x] * v[x];
  // Only windows lying wholly inside the row give an output: a width of 20 gives 10, and output x
  // covers columns x to x + 10. The width must be at least kWindow.
  const int outWidth = width - kWindow + 1;
  for (int k = 0; k < kMoments; ++k) {
    const float* in = s.values[k].data();
    float* o = out.m[k].data();
    // The first tap assigns instead of adding, which overwrites what an earlier picture row left
    // in the reused ring slot.
    for (int x = 0; x < outWidth; ++x) o[x] = g.w[0] * in[x];
    for (int i = 1; i < kWindow; ++i) {
      const float w = g.w[i];
      const float* shifted = in + i;
      for (int x = 0; x < outWidth; ++x) o[x] += w * shifted[x];
    }
  }
}

// Sum of SSIM over output rows [begin, end); a stop leaves the rest out.
double ssimRows(PixelRows a, PixelRows b, int width, int begin, int end, std::stop_token stop) {
  const Weights g;
  const int outWidth = width - kWindow + 1;
  std::vector<MomentRow> ring(kWindow);
  for (MomentRow& r : ring) r.resize(size_t(outWidth));
  Scratch s(width, outWidth);
  double total = 0;
  for (int y = begin; y < end; ++y) {
    if (stop.stop_requested()) return total;
    for (int i = 0; i < kWindow; ++i) {
      const int src = y + i;
      // The first output row filters all 11 source rows, each later one only row y + 10. That row
      // lands in the slot of row y - 1, which no window needs any more: at y = 1, row 11 replaces
      // row 0 in slot 0.
      if (y > begin && i < kWindow - 1) continue;  // filtered for an earlier row
      filterRow(a.top + src * a.stride, b.top + src * b.stride, width, g,
                ring[size_t(src % kWindow)], s);
    }
    for (int k = 0; k < kMoments; ++k) {
      float* sum = s.sum[k].data();
      const float* first = ring[size_t(y % kWindow)].m[k].data();
      for (int x = 0; x < outWidth; ++x) sum[x] = g.w[0] * first[x];
      for (int i = 1; i < kWindow; ++i) {
        const float w = g.w[i];
        // The oldest row's slot moves round the ring with y, so tap i finds its row by the same
        // modulo that stored it.
        const float* r = ring[size_t((y + i) % kWindow)].m[k].data();
        for (int x = 0; x < outWidth; ++x) sum[x] += w * r[x];
      }
    }
    const float *mx = s.sum[0].data(), *my = s.sum[1].data(), *xx = s.sum[2].data(),
                *yy = s.sum[3].data(), *xy = s.sum[4].data();
    float* ssim = s.ssim.data();
    const float c1 = float(kC1), c2 = float(kC2);
    for (int x = 0; x < outWidth; ++x) {
      // The means are of centred values: the covariances need no shift back.
      const float ux = mx[x] + 128.0f, uy = my[x] + 128.0f;
      // Variance as the mean of squares less the square of the mean. For equal pictures both
      // variances equal the covariance, and the quotient below becomes 1.
      const float vx = xx[x] - mx[x] * mx[x], vy = yy[x] - my[x] * my[x];
      const float cxy = xy[x] - mx[x] * my[x];
      ssim[x] = ((2 * ux * uy + c1) * (2 * cxy + c2)) / ((ux * ux + uy * uy + c1) * (vx + vy + c2));
    }
    double row = 0;
    for (int x = 0; x < outWidth; ++x) row += double(ssim[x]);
    total += row;
  }
  return total;
}

double ssimOf(double mx, double my, double vx, double vy, double cxy) {
  return ((2 * mx * my + kC1) * (2 * cxy + kC2)) / ((mx * mx + my * my + kC1) * (vx + vy + kC2));
}

// Small pictures: one window over everything, evenly weighted.
double ssimWhole(PixelRows a, PixelRows b, int width, int height) {
  // In a picture of one pixel the variances and the covariance vanish, so only the difference in
  // brightness counts.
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
  // Equal pictures would divide by zero below. For scale, an error of 1 in every sample gives
  // about 48.1 dB.
  if (squaredError == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * samples / squaredError);
}

}  // namespace

Result<QualityMetrics> measureQuality(const ImagingContext& context, PixelRows source,
                                      PixelRows compressed, std::stop_token stop) {
  const int width = source.width, height = source.height;
  if (!source.sameSize(compressed) || width < 1 || height < 1)
    return Result<QualityMetrics>::failed(Status::BadArgument);
  return atCoreBoundary([&]() -> Result<QualityMetrics> {
    const auto cancelled = [] { return Result<QualityMetrics>::failed(Status::Cancelled); };
    const int threads = int(context.threads());
    Result<QualityMetrics> result;
    QualityMetrics& m = result.value;
    double rgbError = 0, lumaError = 0;
    for (int y = 0; y < height; ++y) {
      if (stop.stop_requested()) return cancelled();
      const uint8_t* a = source.top + y * source.stride;
      const uint8_t* b = compressed.top + y * compressed.stride;
      // The bytes are promoted to int before subtracting, so a negative difference does not wrap.
      for (int x = 0; x < 3 * width; ++x) rgbError += double((a[x] - b[x]) * (a[x] - b[x]));
      for (int x = 0; x < width; ++x) {
        const double d = double(lumaOf(a + 3 * x)) - double(lumaOf(b + 3 * x));
        lumaError += d * d;
      }
    }
    m.psnr = psnrOf(rgbError, 3.0 * width * height);
    m.psnrLuma = psnrOf(lumaError, double(width) * height);
    const Result<double> score = measureSsimulacra2(context, source, compressed, stop);
    if (!score.ok()) return Result<QualityMetrics>::failed(score.status, score.message);
    m.ssimulacra2 = score.value;

    // Below 11 pixels on either side no full window fits, and the row or column count further down
    // would be zero or negative.
    if (width < kWindow || height < kWindow) {
      m.ssim = ssimWhole(source, compressed, width, height);
      return result;
    }
    const int outRows = height - kWindow + 1;
    std::vector<double> sums(size_t(threads), 0.0);
    // Slices are ranges of output rows. One ending at `end` reads source rows up to end + 9, so
    // neighbouring slices both filter the rows they share, and neither waits for the other.
    context.runSlices(outRows, threads, [&](int begin, int end, int part) {
      sums[size_t(part)] = ssimRows(source, compressed, width, begin, end, stop);
    });
    // A stopped slice left its rows out.
    if (stop.stop_requested()) return cancelled();
    double total = 0;
    for (double s : sums) total += s;
    // Divides by the number of window positions, not of pixels: a 20x20 picture has 10 * 10 = 100.
    m.ssim = total / (double(outRows) * double(width - kWindow + 1));
    return result;
  });
}

Result<QualityMetrics> measureQuality(const ImagingContext& context, const Bitmap& source,
                                      const Bitmap& compressed, std::stop_token stop) {
  return measureQuality(context, source.rows(), compressed.rows(), std::move(stop));
}

// The stop token is left at its default, which never asks for a stop, so this form runs to its
// end.
Result<QualityMetrics> measureQuality(const Bitmap& source, const Bitmap& compressed) {
  const ImagingContext context;
  return measureQuality(context, source, compressed);
}

}  // namespace vorlux
