// Scales blurred along with the finite kernel and down with the recursions,
// in strips of columns, each measured top to bottom on its own: the blur
// needs no state from the strip's left, and the recursions down go on from
// row to row within the strip, so strips go to whichever thread asks next
// without waiting for each other, and a strip's rows stay in cache. The two largest scales
// are measured together, reading the 8-bit pictures once; 1:4's channels
// whose maps count only as 4-norms read the planes stored for it.
#include "ssimulacra2_strips.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "recursive_gaussian.h"
#include "ssimulacra2_loops.h"
#include "ssimulacra2_parts.h"

namespace vorlux::ssimulacra2 {
namespace {

constexpr int kStrip = 512;      // columns per strip
constexpr int kHalfStrip = 384;  // 1:2 columns per strip when measured with the full scale
// How far the kernel reaches either side: the recursions' radius less one,
// 4 for the metric's sigma of 1.5.
constexpr int kReach = 4;
// Rows are blurred down in pairs: rows n and n + 1 read rows n - kReach - 2
// to n + kReach + 1 blurred along, which are kept; their X,Y,B are kept
// until their maps are made.
constexpr int kAlongRows = 2 * kReach + 4;
constexpr int kXybRows = kReach + 2;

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

// What every strip of one scale's measurement shares.
struct StripSetup {
  const Scale* scale = nullptr;
  const std::stop_token* stop = nullptr;
  const NextScale* next = nullptr;  // filled on the way, unless null
  Layout layout;
  Kernel kernel;
  RecursiveGaussian g;
  int planes = 0;  // the layout's
  int width = 0;   // columns per strip
  int strips = 0, chunks = 0;
};

StripSetup setupFor(const Scale& scale, const std::stop_token& stop, const NextScale* next,
                    int width) {
  StripSetup setup;
  setup.scale = &scale;
  setup.stop = &stop;
  setup.next = next;
  setup.layout = layoutFor(scale);
  setup.g = recursiveGaussian(1.5);
  setup.kernel = kernelOf(setup.g);
  setup.planes = setup.layout.planes;
  setup.width = width;
  setup.strips = (scale.width + width - 1) / width;
  setup.chunks = chunkCount(scale.height);
  return setup;
}

// Where a strip lies in its scale: columns [x0, x0 + count), read padded by
// the kernel's reach either side, of which [from, to) are in the picture.
struct StripAt {
  int x0 = 0, count = 0, from = 0, to = 0;
  StripAt(const StripSetup& setup, int strip) {
    const int width = setup.scale->width;
    x0 = strip * setup.width;
    count = std::min(width, x0 + setup.width) - x0;
    from = std::max(0, x0 - kReach) - (x0 - kReach);
    to = std::min(width, x0 + count + kReach) - (x0 - kReach);
  }
  int firstRead() const { return x0 - kReach + from; }  // in the scale
  int lastRead() const { return x0 - kReach + to; }
};

struct StripScratch {
  size_t strip = 0;          // columns per strip
  size_t padded = 0;         // floats per padded row: the strip and the kernel's reach either side
  size_t slot = 0;           // floats per row of planes blurred along
  std::vector<float> rgb;    // one picture's linear R,G,B and what makes them
  std::vector<float> upper;  // both pictures' linear R,G,B of the last even row, for `next`
  std::vector<float> upperBelow;  // the same of the next scale, for the one below it
  std::vector<float> xyb;         // kXybRows rows of both pictures' X,Y,B, 6 padded rows each
  std::vector<float> planes;      // the planes, padded rows, zero beyond the picture
  std::vector<float> along;       // kAlongRows rows of planes blurred along, `slot` floats apart
  std::vector<float> state;       // the recursions down: y[n-1] x3, y[n-2] x3, `slot` apart
  std::vector<float> blurred;     // a pair of rows of the planes blurred both ways
  std::vector<float> map, zeros;
  float lanes[18][kSums];
  explicit StripScratch(const StripSetup& setup) {
    const size_t reach = kReach, used = size_t(setup.planes);
    strip = size_t(setup.width);
    padded = strip + 2 * reach;
    rgb.resize(15 * padded);
    if (setup.next) upper.resize(6 * strip);
    if (setup.next && setup.next->below) upperBelow.resize(6 * (strip / 2 + 1));
    xyb.resize(kXybRows * 6 * padded);
    planes.resize(used * padded);
    // Rows a multiple of 4 KiB apart would make the blur down's loads wait
    // behind the stores to the same offset in a 4 KiB page.
    slot = used * strip + 48;
    along.resize(kAlongRows * slot);
    state.resize(6 * slot);
    blurred.resize(2 * used * strip);
    map.resize(strip);
    zeros.assign(strip, 0.0f);
  }
  // Row y's X,Y,B: kept until its maps have been made.
  float* xybOf(int y) { return xyb.data() + size_t(y % kXybRows) * 6 * padded; }
};

// out[x] = the kernel over in[x .. x + 2 reach], for x < count; every tap
// in one pass, which keeps the loop whole for the vectoriser.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void blurAcross(const Kernel& k, const float* __restrict in, int count,
                                float* __restrict out) {
  const float* __restrict c = in + kReach;
  const float t0 = k.taps[0], t1 = k.taps[1], t2 = k.taps[2], t3 = k.taps[3], t4 = k.taps[4];
  VORLUX_SEPARATE_ARRAYS
  for (int x = 0; x < count; ++x) {
    float v = c[x] * t0;
    v = mulAdd<kIsa>(t1, c[x - 1] + c[x + 1], v);
    v = mulAdd<kIsa>(t2, c[x - 2] + c[x + 2], v);
    v = mulAdd<kIsa>(t3, c[x - 3] + c[x + 3], v);
    out[x] = mulAdd<kIsa>(t4, c[x - 4] + c[x + 4], v);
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

// The maps of one row of a strip, its X,Y,B `xyb` (padded rows), added to
// `sums` (18, in ChunkSums' order).
VORLUX_ROW_LOOP void mapRow(const StripSetup& setup, StripScratch& s, const float* blurred,
                            const float* xyb, int count, double* sums) {
  const Layout& layout = setup.layout;
  const size_t strip = s.strip, padded = s.padded;
  const float* inside = xyb + kReach;
  std::fill(&s.lanes[0][0], &s.lanes[0][0] + 18 * kSums, 0.0f);
  for (int ch = 0; ch < 3; ++ch)
    if (layout.first[ch] >= 0)
      addChannelMaps(layout, setup.scale->weighted[ch], ch, blurred, strip,
                     inside + size_t(ch) * padded, inside + size_t(3 + ch) * padded, count,
                     s.map.data(), s.lanes + 6 * ch);
  for (int m = 0; m < 18; ++m)
    if (setup.scale->weighted[m / 6][m % 6]) sums[m] += laneTotal(s.lanes[m]);
}

// Fetches the 8-bit rows `scale` makes its row y of ahead: a strip's part of
// a row is a few cache lines a whole row apart from the last, which the
// processor does not foresee. Bytes [from, to) of each row.
VORLUX_ROW_LOOP void fetchAhead(const Scale& scale, int y, int from, int to) {
  const int ratio = scale.halved ? 2 : 1;
  for (int ahead = ratio * (y + 2); ahead < ratio * (y + 3) && ahead < scale.byteHeight; ++ahead)
    for (int pic = 0; pic < 2; ++pic) {
      const PixelRows& src = scale.bytes[pic];
      const uint8_t* row = src.top + ahead * src.stride + from;
      for (int b = 0; b < to - from; b += 64) __builtin_prefetch(row + b);
    }
}

// Row y of one picture, its linear R,G,B `rgb` (from the strip's first
// column read on): the next scale's part made from it, and from that the
// part of the scale below, then its XYB.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void convertRow(const StripSetup& setup, const StripAt& at, StripScratch& s, int y,
                                int pic, const float* const rgb[3]) {
  const NextScale* next = setup.next;
  if (next &&
      halveIntoNext<kIsa>(next->planes[pic], next->width, setup.scale->height, y, rgb,
                          kReach - at.from, at.x0, at.count,
                          s.upper.data() + 3 * size_t(pic) * s.strip, s.strip) &&
      next->below) {
    // The row just made, from column x0 / 2 on, which is even (strips are a
    // multiple of four columns wide), so its pairs are the scale's.
    const int y2 = y / 2, x2 = at.x0 / 2, count2 = (at.count + 1) / 2;
    const size_t at2 = size_t(y2) * size_t(next->width) + size_t(x2);
    const float* const made[3] = {next->planes[pic][0] + at2, next->planes[pic][1] + at2,
                                  next->planes[pic][2] + at2};
    const size_t apart = s.strip / 2 + 1;
    halveIntoNext<kIsa>(next->below->planes[pic], next->below->width, next->height, y2, made, 0, x2,
                        count2, s.upperBelow.data() + 3 * size_t(pic) * apart, apart);
  }
  float* out = s.xybOf(y) + 3 * size_t(pic) * s.padded + size_t(at.from);
  toXyb(setup.layout, rgb, at.to - at.from, cubeRoot(kOpsinBias), out, out + s.padded,
        out + 2 * s.padded);
}

// Row y, both pictures converted: its planes blurred along into the ring.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void blurRowAlong(const StripSetup& setup, const StripAt& at, StripScratch& s,
                                  int y) {
  const size_t padded = s.padded, ring = kAlongRows;
  const float* xyb = s.xybOf(y);
  for (int c = 0; c < 3; ++c)
    if (setup.layout.first[c] >= 0)
      channelRow(setup.layout, c, xyb + size_t(c) * padded, xyb + size_t(3 + c) * padded, at.from,
                 at.to, padded, s.planes.data());
  float* along = s.along.data() + size_t(y) % ring * s.slot;
  for (size_t p = 0; p < size_t(setup.planes); ++p)
    blurAcross<kIsa>(setup.kernel, s.planes.data() + p * padded, at.count, along + p * s.strip);
}

// Two steps of columnStep, for rows n and n + 1, their inputs top[0] and
// bottom[0], then top[1] and bottom[1]: the same values, with the states
// kept in registers between the steps.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void columnPair(const RecursiveGaussian& g, const float* const top[2],
                                const float* const bottom[2], float* y1, float* y2, size_t stride,
                                size_t count, float* __restrict out0, float* __restrict out1) {
  const float* __restrict t0 = top[0];
  const float* __restrict t1 = top[1];
  const float* __restrict b0 = bottom[0];
  const float* __restrict b1 = bottom[1];
  float* __restrict a1 = y1;
  float* __restrict e1 = y1 + stride;
  float* __restrict c1 = y1 + 2 * stride;
  float* __restrict a2 = y2;
  float* __restrict e2 = y2 + stride;
  float* __restrict c2 = y2 + 2 * stride;
  const float n0 = g.n2[0], n1 = g.n2[1], n2 = g.n2[2];
  const float d0 = -g.d1[0], d1 = -g.d1[1], d2 = -g.d1[2];
  VORLUX_SEPARATE_ARRAYS
  for (size_t i = 0; i < count; ++i) {
    const float s0 = t0[i] + b0[i], s1 = t1[i] + b1[i];
    const float a = mulAdd<kIsa>(n0, s0, mulAdd<kIsa>(d0, a1[i], -a2[i]));
    const float e = mulAdd<kIsa>(n1, s0, mulAdd<kIsa>(d1, e1[i], -e2[i]));
    const float c = mulAdd<kIsa>(n2, s0, mulAdd<kIsa>(d2, c1[i], -c2[i]));
    out0[i] = a + (e + c);
    const float a_ = mulAdd<kIsa>(n0, s1, mulAdd<kIsa>(d0, a, -a1[i]));
    const float e_ = mulAdd<kIsa>(n1, s1, mulAdd<kIsa>(d1, e, -e1[i]));
    const float c_ = mulAdd<kIsa>(n2, s1, mulAdd<kIsa>(d2, c, -c1[i]));
    out1[i] = a_ + (e_ + c_);
    a2[i] = a, e2[i] = e, c2[i] = c;
    a1[i] = a_, e1[i] = e_, c1[i] = c_;
  }
}

// Rows r and, with `pair`, r + 1 blurred down by the recursions, steps on
// from row r - 1, and mapped into sums[chunk * 18 + map] once in the
// picture. The recursions start above the picture, at r = -kReach, and
// read rows beyond it as zero; a row alone is the last of an odd height.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void blurRowsDown(const StripSetup& setup, const StripAt& at, StripScratch& s,
                                  int r, bool pair, double* sums) {
  const int height = setup.scale->height;
  const auto row = [&](int y, size_t p) {
    return y >= 0 && y < height ? s.along.data() + size_t(y) % kAlongRows * s.slot + p * s.strip
                                : s.zeros.data();
  };
  for (size_t p = 0; p < size_t(setup.planes); ++p) {
    float* y1 = s.state.data() + p * s.strip;
    float* out = s.blurred.data() + p * s.strip;
    const float* top[2] = {row(r - kReach - 2, p), row(r - kReach - 1, p)};
    const float* bottom[2] = {row(r + kReach, p), row(r + kReach + 1, p)};
    if (pair)
      columnPair<kIsa>(setup.g, top, bottom, y1, y1 + 3 * s.slot, s.slot, size_t(at.count), out,
                       out + s.blurred.size() / 2);
    else
      columnStep<kIsa>(setup.g, top[0], bottom[0], y1, y1 + 3 * s.slot, s.slot, size_t(at.count),
                       out);
  }
  for (int n = std::max(r, 0); n <= r + int(pair); ++n)
    mapRow(setup, s, s.blurred.data() + size_t(n - r) * (s.blurred.size() / 2), s.xybOf(n),
           at.count, sums + size_t(n / kChunk) * 18);
}

// Row n, the next whose rows below are blurred along: rows go down in
// pairs, from row -kReach on, the last one alone when the height is odd.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void blurRowDown(const StripSetup& setup, const StripAt& at, StripScratch& s, int n,
                                 double* sums) {
  if ((n + kReach) % 2)
    blurRowsDown<kIsa>(setup, at, s, n - 1, true, sums);
  else if (n + 1 == setup.scale->height)
    blurRowsDown<kIsa>(setup, at, s, n, false, sums);
}

// Measures strip `strip` into sums[chunk * 18 + map]; false when stopped.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP bool measureStrip(const StripSetup& setup, int strip, StripScratch& s,
                                  double* sums) {
  const Scale& scale = *setup.scale;
  const StripAt at(setup, strip);
  const int height = scale.height;
  std::fill(s.planes.begin(), s.planes.end(), 0.0f);
  std::fill(s.state.begin(), s.state.end(), 0.0f);
  for (int y = 0; y < height + kReach; ++y) {
    if (setup.stop->stop_requested()) return false;
    if (y < height) {
      if (!scale.stored()) {
        const int ratio = scale.halved ? 2 : 1;
        fetchAhead(scale, y, 3 * ratio * at.firstRead(), 3 * ratio * at.lastRead());
      }
      for (int pic = 0; pic < 2; ++pic) {
        const float* rgb[3];
        scaleRow<kIsa>(scale, pic, y, at.firstRead(), at.lastRead(), s.rgb.data(), rgb);
        convertRow<kIsa>(setup, at, s, y, pic, rgb);
      }
      blurRowAlong<kIsa>(setup, at, s, y);
    }
    blurRowDown<kIsa>(setup, at, s, y - kReach, sums);
  }
  return true;
}

// The full scale and the 1:2 scale together, each strip of 1:2 under the
// two of the full scale that cover it: the full scale's linear rows, read
// once, also make 1:2's rows as their 2x2 means.
struct TwoScales {
  StripSetup full, half;                   // full.width == 2 * half.width
  std::vector<double> fullSums, halfSums;  // per strip, chunk and map
};

struct TwoScalesScratch {
  StripScratch full, half;
  // Linear R,G,B of both pictures' last two full rows, as read: an even row
  // waits there for the odd one it makes 1:2's row with.
  std::vector<float> linear;
  std::vector<float> means;  // one picture's linear R,G,B of a 1:2 row
  size_t read = 0;           // floats per channel of a row read: a full strip and twice the reach
  explicit TwoScalesScratch(const TwoScales& t) : full(t.full), half(t.half) {
    read = size_t(t.full.width) + 4 * kReach;
    linear.resize(2 * 2 * 3 * read);
    means.resize(3 * (size_t(t.half.width) + 2 * kReach));
  }
  float* linearOf(int y, int pic) { return linear.data() + size_t(2 * (y % 2) + pic) * 3 * read; }
};

template <InstructionSet kIsa>
VORLUX_ROW_LOOP bool measureTwoScalesStrip(TwoScales& t, int strip, TwoScalesScratch& s) {
  const Scale& full = *t.full.scale;
  const StripAt atFull(t.full, strip), atHalf(t.half, strip);
  const int height = full.height, halfHeight = t.half.scale->height;
  // Full columns read: the full strip's and those behind the 1:2 strip's,
  // which reach twice as far.
  const int first = std::min(atFull.firstRead(), 2 * atHalf.firstRead());
  const int last = std::max(atFull.lastRead(), std::min(full.width, 2 * atHalf.lastRead()));
  const int halfBytes = std::min(full.width, 2 * atHalf.lastRead()) - 2 * atHalf.firstRead();
  const size_t halfN = size_t(atHalf.lastRead() - atHalf.firstRead());
  double* fullSums = t.fullSums.data() + size_t(strip) * size_t(t.full.chunks) * 18;
  double* halfSums = t.halfSums.data() + size_t(strip) * size_t(t.half.chunks) * 18;
  for (StripScratch* each : {&s.full, &s.half}) {
    std::fill(each->planes.begin(), each->planes.end(), 0.0f);
    std::fill(each->state.begin(), each->state.end(), 0.0f);
  }
  // Each picture's last row read, from 1:2's first column on: it stays in
  // its buffer while the next row is read into the other.
  const float* above[2][3] = {};
  for (int y = 0; y < height + kReach; ++y) {
    if (t.full.stop->stop_requested()) return false;
    const bool halfRow = y < height && endsPair(y, height);
    if (y < height) {
      fetchAhead(full, y, 3 * first, 3 * last);
      for (int pic = 0; pic < 2; ++pic) {
        const float* rgb[3];
        scaleRow<kIsa>(full, pic, y, first, last, s.linearOf(y, pic), rgb);
        const float* own[3];
        for (int c = 0; c < 3; ++c) own[c] = rgb[c] + (atFull.firstRead() - first);
        convertRow<kIsa>(t.full, atFull, s.full, y, pic, own);
        float* const means[3] = {s.means.data(), s.means.data() + halfN,
                                 s.means.data() + 2 * halfN};
        // 1:2's columns begin `skip` columns into the rows read.
        const int skip = 2 * atHalf.firstRead() - first;
        const float* const row[3] = {rgb[0] + skip, rgb[1] + skip, rgb[2] + skip};
        if (halvePair<kIsa>(height, y, above[pic], row, halfBytes, means))
          convertRow<kIsa>(t.half, atHalf, s.half, y / 2, pic, means);
        for (int c = 0; c < 3; ++c) above[pic][c] = row[c];
      }
      blurRowAlong<kIsa>(t.full, atFull, s.full, y);
      if (halfRow) blurRowAlong<kIsa>(t.half, atHalf, s.half, y / 2);
    }
    blurRowDown<kIsa>(t.full, atFull, s.full, y - kReach, fullSums);
    if (halfRow) blurRowDown<kIsa>(t.half, atHalf, s.half, y / 2 - kReach, halfSums);
  }
  for (int n = halfHeight - kReach; n < halfHeight; ++n)
    blurRowDown<kIsa>(t.half, atHalf, s.half, n, halfSums);
  return true;
}

template <InstructionSet kIsa>
VORLUX_ROW_LOOP bool measureStrips(const StripSetup& setup, std::atomic<int>& next, StripScratch& s,
                                   std::vector<double>& partial) {
  for (int strip; (strip = next.fetch_add(1, std::memory_order_relaxed)) < setup.strips;)
    if (!measureStrip<kIsa>(setup, strip, s,
                            partial.data() + size_t(strip) * size_t(setup.chunks) * 18))
      return false;
  return true;
}

template <InstructionSet kIsa>
VORLUX_ROW_LOOP bool measureTwoScalesStrips(TwoScales& t, std::atomic<int>& next,
                                            TwoScalesScratch& s) {
  for (int strip; (strip = next.fetch_add(1, std::memory_order_relaxed)) < t.full.strips;)
    if (!measureTwoScalesStrip<kIsa>(t, strip, s)) return false;
  return true;
}

bool measureStripsPortable(const StripSetup& setup, std::atomic<int>& next, StripScratch& s,
                           std::vector<double>& partial) {
  return measureStrips<InstructionSet::Portable>(setup, next, s, partial);
}

VORLUX_TARGET_AVX2 bool measureStripsAvx2(const StripSetup& setup, std::atomic<int>& next,
                                          StripScratch& s, std::vector<double>& partial) {
  return measureStrips<InstructionSet::Avx2>(setup, next, s, partial);
}

VORLUX_TARGET_AVX512 bool measureStripsAvx512(const StripSetup& setup, std::atomic<int>& next,
                                              StripScratch& s, std::vector<double>& partial) {
  return measureStrips<InstructionSet::Avx512>(setup, next, s, partial);
}

bool measureTwoScalesPortable(TwoScales& t, std::atomic<int>& next, TwoScalesScratch& s) {
  return measureTwoScalesStrips<InstructionSet::Portable>(t, next, s);
}

VORLUX_TARGET_AVX2 bool measureTwoScalesAvx2(TwoScales& t, std::atomic<int>& next,
                                             TwoScalesScratch& s) {
  return measureTwoScalesStrips<InstructionSet::Avx2>(t, next, s);
}

VORLUX_TARGET_AVX512 bool measureTwoScalesAvx512(TwoScales& t, std::atomic<int>& next,
                                                 TwoScalesScratch& s) {
  return measureTwoScalesStrips<InstructionSet::Avx512>(t, next, s);
}

// Each chunk's sums of a setup's strips, from `partial` (per strip, chunk and
// map), in strip order.
void addStrips(const StripSetup& setup, const std::vector<double>& partial, ChunkSums* sums) {
  addParts(
      setup.chunks, setup.strips,
      [&](int c, int strip) {
        return partial.data() + (size_t(strip) * size_t(setup.chunks) + size_t(c)) * 18;
      },
      sums);
}

// Runs run(next strip counter, scratch) on up to `threads` of `scale`'s
// threads, at most one a strip, each with scratch made from `from`; false
// when one was stopped.
template <typename Scratch, typename From, typename Run>
bool runStrips(const Scale& scale, int threads, int strips, const From& from, const Run& run) {
  // Scratch first, so that a failed allocation throws here, not on a helper.
  const int wanted = std::clamp(threads, 1, strips);
  std::vector<Scratch> scratch;
  scratch.reserve(size_t(wanted));
  for (int i = 0; i < wanted; ++i) scratch.emplace_back(from);
  std::atomic<int> nextStrip{0};
  std::atomic<bool> stopped{false};
  runParts(scale, wanted, [&](int i) {
    if (!run(nextStrip, scratch[size_t(i)])) stopped = true;
  });
  return !stopped;
}

}  // namespace

bool measureInStrips(const Scale& scale, int threads, const std::stop_token& stop, ChunkSums* sums,
                     const NextScale* next) {
  const auto run = builtFor(scale.context->instructionSet(), measureStripsPortable,
                            measureStripsAvx2, measureStripsAvx512);
  const StripSetup setup = setupFor(scale, stop, next, kStrip);
  std::vector<double> partial(size_t(setup.strips) * size_t(setup.chunks) * 18, 0.0);
  if (!runStrips<StripScratch>(scale, threads, setup.strips, setup,
                               [&](std::atomic<int>& nextStrip, StripScratch& s) {
                                 return run(setup, nextStrip, s, partial);
                               }))
    return false;
  addStrips(setup, partial, sums);
  return true;
}

bool measureTwoScalesInStrips(const Scale& full, const Scale& half, int threads,
                              const std::stop_token& stop, ChunkSums* fullSums, ChunkSums* halfSums,
                              const NextScale* next) {
  const auto run = builtFor(full.context->instructionSet(), measureTwoScalesPortable,
                            measureTwoScalesAvx2, measureTwoScalesAvx512);
  TwoScales t;
  t.full = setupFor(full, stop, nullptr, 2 * kHalfStrip);
  t.half = setupFor(half, stop, next, kHalfStrip);
  t.fullSums.assign(size_t(t.full.strips) * size_t(t.full.chunks) * 18, 0.0);
  t.halfSums.assign(size_t(t.half.strips) * size_t(t.half.chunks) * 18, 0.0);
  if (!runStrips<TwoScalesScratch>(
          full, threads, t.full.strips, t,
          [&](std::atomic<int>& nextStrip, TwoScalesScratch& s) { return run(t, nextStrip, s); }))
    return false;
  addStrips(t.full, t.fullSums, fullSums);
  addStrips(t.half, t.halfSums, halfSums);
  return true;
}

}  // namespace vorlux::ssimulacra2
