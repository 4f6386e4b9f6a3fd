// The two largest scales, read from the 8-bit pictures, in strips of
// columns, each measured top to bottom on its own: the blur needs no state
// from the strip's left or from above it, so strips go to whichever thread
// asks next without waiting for each other, and a strip's rows stay in cache.
#include "ssimulacra2_strips.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "recursive_gaussian.h"
#include "ssimulacra2_loops.h"
#include "ssimulacra2_parts.h"

namespace vorlux::ssimulacra2 {
namespace {

constexpr int kStrip = 512;  // columns per strip
// How far the kernel reaches either side: the recursions' radius less one,
// 4 for the metric's sigma of 1.5.
constexpr int kReach = 4;

// The blur's kernel: taps[0] at the centre, taps[i] at distance i either side.
struct Kernel {
  float taps[kReach + 1] = {};
};

// The recursions' response to one sample, worked out in double.
Kernel kernelOf(const RecursiveGaussian& g) {
  const int n = 4 * g.radius + 8, at = n / 2;
  std::vector<double> response(size_t(n), 0.0);
  for (int k = 0; k < 3; ++k) {
    double y1 = 0, y2 = 0;
    for (int i = 0; i < n; ++i) {
      const double in = (i - g.radius - 1 == at ? 1.0 : 0.0) + (i + g.radius - 1 == at ? 1.0 : 0.0);
      const double v = double(g.n2[k]) * in - double(g.d1[k]) * y1 - y2;
      y2 = y1;
      y1 = v;
      response[size_t(i)] += v;
    }
  }
  Kernel kernel;
  for (int i = 0; i <= kReach; ++i)
    kernel.taps[i] = float((response[size_t(at + i)] + response[size_t(at - i)]) / 2);
  return kernel;
}

// How many planes a layout fills.
int planesUsed(const Layout& layout) {
  int used = 0;
  for (int c = 0; c < 3; ++c)
    if (layout.first[c] >= 0)
      used = std::max(used, layout.first[c] + (layout.ssim[c] ? (layout.sumSquares ? 4 : 5) : 2));
  return used;
}

struct StripJob {
  const Level* level = nullptr;
  const std::stop_token* stop = nullptr;
  const NextLevel* next = nullptr;  // filled on the way, unless null
  Layout layout;
  Kernel kernel;
  int planes = 0;  // used of the layout's lanes
  int strips = 0, chunks = 0;
};

struct StripScratch {
  size_t padded = 0;          // floats per padded row: the strip and the kernel's reach either side
  size_t slot = 0;            // floats per row of planes blurred along
  std::vector<float> rgb;     // one picture's linear R,G,B and what makes them
  std::vector<float> upper;   // both pictures' linear R,G,B of the last even row
  std::vector<float> xyb;     // 6 padded rows: both pictures' X,Y,B
  std::vector<float> planes;  // the planes, padded rows, zero beyond the picture
  std::vector<float> along;   // 2 reach + 1 rows of planes blurred along, `slot` floats apart
  std::vector<float> kept;    // reach + 1 rows of both pictures' X,Y,B
  std::vector<float> blurred;  // the planes blurred both ways
  std::vector<float> map, zeros;
  float lanes[18][kSums];
  explicit StripScratch(const StripJob& job) {
    const size_t reach = kReach, used = size_t(job.planes);
    padded = kStrip + 2 * reach;
    rgb.resize(15 * padded);
    upper.resize(6 * kStrip);
    xyb.resize(6 * padded);
    planes.resize(used * padded);
    // Rows a multiple of 4 KiB apart would make the blur down's loads wait
    // behind the stores to the same offset in a 4 KiB page.
    slot = used * kStrip + 48;
    along.resize((2 * reach + 1) * slot);
    kept.resize((reach + 1) * 6 * kStrip);
    blurred.resize(used * kStrip);
    map.resize(kStrip);
    zeros.assign(kStrip, 0.0f);
  }
};

// out[x] = the kernel over in[x .. x + 2 reach], for x < count; every tap
// in one pass, which keeps the loop whole for the vectoriser.
template <bool kFma>
VORLUX_ROW_LOOP void blurAcross(const Kernel& k, const float* __restrict in, int count,
                                float* __restrict out) {
  const float* __restrict c = in + kReach;
  const float t0 = k.taps[0], t1 = k.taps[1], t2 = k.taps[2], t3 = k.taps[3], t4 = k.taps[4];
  VORLUX_SEPARATE_ARRAYS
  for (int x = 0; x < count; ++x) {
    float v = c[x] * t0;
    v = mulAdd<kFma>(t1, c[x - 1] + c[x + 1], v);
    v = mulAdd<kFma>(t2, c[x - 2] + c[x + 2], v);
    v = mulAdd<kFma>(t3, c[x - 3] + c[x + 3], v);
    out[x] = mulAdd<kFma>(t4, c[x - 4] + c[x + 4], v);
  }
}

// out[x] = the kernel down rows[0 .. 2 reach] at x, for x < count.
template <bool kFma>
VORLUX_ROW_LOOP void blurDown(const Kernel& k, const float* const* rows, int count,
                              float* __restrict out) {
  const float* __restrict r0 = rows[0];
  const float* __restrict r1 = rows[1];
  const float* __restrict r2 = rows[2];
  const float* __restrict r3 = rows[3];
  const float* __restrict r4 = rows[4];
  const float* __restrict r5 = rows[5];
  const float* __restrict r6 = rows[6];
  const float* __restrict r7 = rows[7];
  const float* __restrict r8 = rows[8];
  const float t0 = k.taps[0], t1 = k.taps[1], t2 = k.taps[2], t3 = k.taps[3], t4 = k.taps[4];
  VORLUX_SEPARATE_ARRAYS
  for (int x = 0; x < count; ++x) {
    float v = r4[x] * t0;
    v = mulAdd<kFma>(t1, r3[x] + r5[x], v);
    v = mulAdd<kFma>(t2, r2[x] + r6[x], v);
    v = mulAdd<kFma>(t3, r1[x] + r7[x], v);
    out[x] = mulAdd<kFma>(t4, r0[x] + r8[x], v);
  }
}

// One channel's planes from its values u and v in the two pictures, for
// columns [from, to) of padded rows `stride` floats apart.
VORLUX_ROW_LOOP void channelRow(const Layout& layout, int c, const float* __restrict u,
                                const float* __restrict v, int from, int to, size_t stride,
                                float* planes) {
  float* __restrict p[5] = {};
  const int count = layout.ssim[c] ? (layout.sumSquares ? 4 : 5) : 2;
  for (int i = 0; i < count; ++i) p[i] = planes + size_t(layout.first[c] + i) * stride;
  VORLUX_SEPARATE_ARRAYS
  for (int x = from; x < to; ++x) {
    p[kMean1][x] = u[x];
    p[kMean2][x] = v[x];
  }
  if (!layout.ssim[c]) return;
  VORLUX_SEPARATE_ARRAYS
  for (int x = from; x < to; ++x) p[kCross][x] = u[x] * v[x];
  if (layout.sumSquares) {
    VORLUX_SEPARATE_ARRAYS
    for (int x = from; x < to; ++x) p[kSquare1][x] = u[x] * u[x] + v[x] * v[x];
  } else {
    VORLUX_SEPARATE_ARRAYS
    for (int x = from; x < to; ++x) p[kSquare1][x] = u[x] * u[x];
    VORLUX_SEPARATE_ARRAYS
    for (int x = from; x < to; ++x) p[kSquare2][x] = v[x] * v[x];
  }
}

// The maps of one row of a strip, added to `sums` (18, in BandSums' order).
VORLUX_ROW_LOOP void mapRow(const StripJob& job, StripScratch& s, const float* kept, int count,
                            double* sums) {
  const Layout& layout = job.layout;
  std::fill(&s.lanes[0][0], &s.lanes[0][0] + 18 * kSums, 0.0f);
  for (int ch = 0; ch < 3; ++ch)
    if (layout.first[ch] >= 0)
      addChannelMaps(layout, job.level->weighted[ch], ch, s.blurred.data(), kStrip,
                     kept + size_t(ch) * kStrip, kept + size_t(3 + ch) * kStrip, count,
                     s.map.data(), s.lanes + 6 * ch);
  for (int m = 0; m < 18; ++m)
    if (job.level->weighted[m / 6][m % 6]) sums[m] += laneTotal(s.lanes[m]);
}

// Measures strip `strip` into sums[chunk * 18 + map]; false when stopped.
template <bool kFma>
VORLUX_ROW_LOOP bool measureStrip(const StripJob& job, int strip, StripScratch& s, double* sums) {
  const Level& level = *job.level;
  const Kernel& k = job.kernel;
  const int reach = kReach, width = level.width, height = level.height;
  const int x0 = strip * kStrip, count = std::min(width, x0 + kStrip) - x0;
  // Padded columns [x0 - reach, x0 + count + reach); of them the picture's.
  const int from = std::max(0, x0 - reach) - (x0 - reach);
  const int to = std::min(width, x0 + count + reach) - (x0 - reach);
  const size_t padded = s.padded, planes = size_t(job.planes), ring = size_t(2 * reach + 1);
  const float cbrtBias = cubeRoot(kOpsinBias);
  std::fill(s.planes.begin(), s.planes.end(), 0.0f);
  for (int y = 0; y < height + reach; ++y) {
    if (job.stop->stop_requested()) return false;
    if (y < height) {
      // The rows below, fetched ahead: a strip's part of a row is a few
      // cache lines a whole row apart from the last, which the processor
      // does not foresee.
      const int scale = level.halved ? 2 : 1;
      for (int ahead = scale * (y + 2);
           !level.stored() && ahead < scale * (y + 3) && ahead < level.byteHeight; ++ahead)
        for (int pic = 0; pic < 2; ++pic) {
          const PixelRows& src = level.bytes[pic];
          const uint8_t* row = src.top + ahead * src.stride + 3 * scale * (x0 - reach + from);
          for (int b = 0; b < 3 * scale * (to - from); b += 64) __builtin_prefetch(row + b);
        }
      for (int pic = 0; pic < 2; ++pic) {
        const float* channels[3];
        levelRow(level, pic, y, x0 - reach + from, x0 - reach + to, s.rgb.data(), channels);
        if (job.next)
          halveIntoNext(job.next->planes[pic], job.next->width, height, y, channels, reach - from,
                        x0, count, s.upper.data() + 3 * size_t(pic) * kStrip, kStrip);
        float* out = s.xyb.data() + 3 * size_t(pic) * padded + size_t(from);
        toXyb(channels, to - from, cbrtBias, job.layout.first[2] >= 0, out, out + padded,
              out + 2 * padded);
      }
      for (int c = 0; c < 3; ++c)
        if (job.layout.first[c] >= 0)
          channelRow(job.layout, c, s.xyb.data() + size_t(c) * padded,
                     s.xyb.data() + size_t(3 + c) * padded, from, to, padded, s.planes.data());
      float* along = s.along.data() + size_t(y) % ring * s.slot;
      for (size_t p = 0; p < planes; ++p)
        blurAcross<kFma>(k, s.planes.data() + p * padded, count, along + p * kStrip);
      float* kept = s.kept.data() + size_t(y % (reach + 1)) * 6 * kStrip;
      for (size_t i = 0; i < 6; ++i)
        if (job.layout.first[i % 3] >= 0)
          std::copy_n(s.xyb.data() + i * padded + size_t(reach), count, kept + i * kStrip);
    }
    const int r = y - reach;  // the row whose rows above and below are all blurred along
    if (r < 0) continue;
    const float* rows[2 * kReach + 1];
    for (size_t p = 0; p < planes; ++p) {
      for (int i = -reach; i <= reach; ++i) {
        const int at = r + i;
        rows[i + reach] = at < 0 || at >= height
                              ? s.zeros.data()
                              : s.along.data() + size_t(at) % ring * s.slot + p * kStrip;
      }
      blurDown<kFma>(k, rows, count, s.blurred.data() + p * kStrip);
    }
    mapRow(job, s, s.kept.data() + size_t(r % (reach + 1)) * 6 * kStrip, count,
           sums + size_t(r / kChunk) * 18);
  }
  return true;
}

template <bool kFma>
VORLUX_ROW_LOOP bool measureStrips(const StripJob& job, std::atomic<int>& next, StripScratch& s,
                                   std::vector<double>& partial) {
  for (int strip; (strip = next.fetch_add(1, std::memory_order_relaxed)) < job.strips;)
    if (!measureStrip<kFma>(job, strip, s,
                            partial.data() + size_t(strip) * size_t(job.chunks) * 18))
      return false;
  return true;
}

bool measureStripsPlain(const StripJob& job, std::atomic<int>& next, StripScratch& s,
                        std::vector<double>& partial) {
  return measureStrips<false>(job, next, s, partial);
}

#if defined(VORLUX_AVX2)
VORLUX_AVX2 bool measureStripsAvx2(const StripJob& job, std::atomic<int>& next, StripScratch& s,
                                   std::vector<double>& partial) {
  return measureStrips<true>(job, next, s, partial);
}
#endif

}  // namespace

bool measuredInStrips() { return recursiveGaussian(1.5).radius - 1 == kReach; }

bool measureInStrips(const Level& level, int threads, const std::stop_token& stop, BandSums* sums,
                     const NextLevel* next) {
  auto run = measureStripsPlain;
#if defined(VORLUX_AVX2)
  if (hasAvx2()) run = measureStripsAvx2;
#endif
  StripJob job;
  job.level = &level;
  job.stop = &stop;
  job.next = next;
  job.layout = layoutFor(level);
  job.kernel = kernelOf(recursiveGaussian(1.5));
  job.planes = planesUsed(job.layout);
  job.strips = (level.width + kStrip - 1) / kStrip;
  job.chunks = bandCount(level.height);
  std::vector<double> partial(size_t(job.strips) * size_t(job.chunks) * 18, 0.0);
  // Scratch first, so that a failed allocation throws here, not on a helper.
  const int wanted = std::clamp(threads, 1, job.strips);
  std::vector<StripScratch> scratch;
  scratch.reserve(size_t(wanted));
  for (int i = 0; i < wanted; ++i) scratch.emplace_back(job);
  std::atomic<int> nextStrip{0};
  std::atomic<bool> stopped{false};
  runParts(wanted, [&](int i) {
    if (!run(job, nextStrip, scratch[size_t(i)], partial)) stopped = true;
  });
  if (stopped) return false;
  addParts(
      job.chunks, job.strips,
      [&](int c, int strip) {
        return partial.data() + (size_t(strip) * size_t(job.chunks) + size_t(c)) * 18;
      },
      sums);
  return true;
}

}  // namespace vorlux::ssimulacra2
