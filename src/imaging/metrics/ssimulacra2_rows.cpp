// A scale measured in the order of operations of the metric's reference:
// the coarse scales, whose scores follow the rounding of its blur.
#include "ssimulacra2_rows.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "recursive_gaussian.h"
#include "ssimulacra2_loops.h"
#include "ssimulacra2_strips.h"

namespace vorlux::ssimulacra2 {
namespace {

constexpr int kBlock = 64;  // columns blurred down together

// Linear R,G,B of row y of one picture of `level`: pointers into the stored
// planes, or rows made in `tmp` (9 x byteWidth floats).
VORLUX_ROW_LOOP void levelRow(const Level& level, int pic, int y, float* tmp, const float* rgb[3]) {
  const size_t w = size_t(level.width);
  if (level.stored()) {
    for (int c = 0; c < 3; ++c) rgb[c] = level.planes[pic][c] + size_t(y) * w;
    return;
  }
  const PixelRows& src = level.bytes[pic];
  if (!level.halved) {
    bytesToLinear(src.top + y * src.stride, level.width, level.linearOfByte, tmp, tmp + w,
                  tmp + 2 * w);
    for (int c = 0; c < 3; ++c) rgb[c] = tmp + size_t(c) * w;
    return;
  }
  const size_t bw = size_t(level.byteWidth);
  float* a = tmp;
  float* b = tmp + 3 * bw;
  float* out = tmp + 6 * bw;
  const int y0 = 2 * y, y1 = std::min(2 * y + 1, level.byteHeight - 1);
  bytesToLinear(src.top + y0 * src.stride, level.byteWidth, level.linearOfByte, a, a + bw,
                a + 2 * bw);
  bytesToLinear(src.top + y1 * src.stride, level.byteWidth, level.linearOfByte, b, b + bw,
                b + 2 * bw);
  for (size_t c = 0; c < 3; ++c) {
    halveRow(a + c * bw, b + c * bw, level.byteWidth, out + c * w);
    rgb[c] = out + c * w;
  }
}

// Eight floats as one value: shuffles of it become vector permutes on any
// target.
typedef float Eight __attribute__((vector_size(32)));

// Eight vectors of eight transposed in registers: out[j][i] = in[i][j].
VORLUX_ROW_LOOP void transpose8(const Eight* in, Eight* out) {
  Eight t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(in[i], in[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(in[i], in[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    out[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    out[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Unaligned loads and stores; by reference, as vectors passed by value would
// depend on the target's calling convention.
VORLUX_ROW_LOOP void loadEight(const float* p, Eight& v) { std::memcpy(&v, p, sizeof(Eight)); }
VORLUX_ROW_LOOP void storeEight(float* p, const Eight& v) { std::memcpy(p, &v, sizeof(Eight)); }

// Channel c's planes from its values u and v in the two pictures, at p: for
// eight pixels at once (Eight) or for one (float).
template <typename T>
VORLUX_ROW_LOOP void channelPlanes(const Layout& layout, size_t c, const T& u, const T& v, T* p) {
  p[kMean1] = u;
  p[kMean2] = v;
  if (!layout.ssim[c]) return;
  p[kCross] = u * v;
  if (layout.sumSquares) {
    p[kSquare1] = u * u + v * v;
  } else {
    p[kSquare1] = u * u;
    p[kSquare2] = v * v;
  }
}

// The planes `layout` asks for, from the XYB of both pictures, side by side
// for each pixel in L lanes: the blur then runs on all of them at once.
// Eight pixels at a time are worked out as planes and transposed.
template <int L>
VORLUX_ROW_LOOP void interleave(const float* __restrict xyb, size_t width, const Layout& layout,
                                float* __restrict out) {
  static_assert(L % 8 == 0);
  const float* a = xyb;
  const float* b = xyb + 3 * width;
  size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    Eight planes[L] = {}, pixels[8];
    for (size_t c = 0; c < 3; ++c) {
      if (layout.first[c] < 0) continue;
      Eight u, v;
      loadEight(a + c * width + x, u);
      loadEight(b + c * width + x, v);
      channelPlanes(layout, c, u, v, planes + layout.first[c]);
    }
    for (size_t half = 0; half < L / 8; ++half) {
      transpose8(planes + 8 * half, pixels);
      for (size_t i = 0; i < 8; ++i) storeEight(out + (x + i) * L + 8 * half, pixels[i]);
    }
  }
  for (; x < width; ++x) {
    float* o = out + x * L;
    std::fill(o, o + L, 0.0f);
    for (size_t c = 0; c < 3; ++c) {
      if (layout.first[c] < 0) continue;
      channelPlanes(layout, c, a[c * width + x], b[c * width + x], o + layout.first[c]);
    }
  }
}

// The L lanes of `pixels` pixels (up to kBlock, rounded up to eight) into L
// planes kBlock floats apart, eight pixels by eight lanes at a time.
template <int L>
VORLUX_ROW_LOOP void toPlanes(const float* __restrict in, int pixels, float* __restrict out) {
  static_assert(L % 8 == 0 && kBlock % 8 == 0);
  for (int x = 0; x < pixels; x += 8)
    for (int p = 0; p < L; p += 8) {
      Eight r[8], planes[8];
      for (int i = 0; i < 8; ++i) loadEight(in + size_t(x + i) * L + size_t(p), r[i]);
      transpose8(r, planes);
      for (int i = 0; i < 8; ++i) storeEight(out + size_t(p + i) * kBlock + size_t(x), planes[i]);
    }
}

// One output of the blur along a row, bounds checked; the recursion state of
// every lane in prev and prev2.
template <bool kFma, int L>
VORLUX_ROW_LOOP void rowStep(const RecursiveGaussian& g, const float* in, int width, int n,
                             const float* zeros, float prev[3][L], float prev2[3][L], float* out) {
  const int left = n - g.radius - 1, right = n + g.radius - 1;
  const float* l = left >= 0 ? in + size_t(left) * L : zeros;
  const float* r = right < width ? in + size_t(right) * L : zeros;
  float sum[L], o[3][L];
  for (int p = 0; p < L; ++p) sum[p] = l[p] + r[p];
  for (int k = 0; k < 3; ++k)
    for (int p = 0; p < L; ++p) {
      float v = sum[p] * g.mulIn[k][0];
      v = mulAdd<kFma>(g.mulPrev2[k][0], prev2[k][p], v);
      prev2[k][p] = prev[k][p];
      v = mulAdd<kFma>(g.mulPrev[k][0], prev[k][p], v);
      prev[k][p] = v;
      o[k][p] = v;
    }
  if (n >= 0)
    for (int p = 0; p < L; ++p) out[size_t(n) * L + size_t(p)] = o[0][p] + (o[1][p] + o[2][p]);
}

// Four outputs of the blur along a row, away from its ends.
template <bool kFma, int L>
VORLUX_ROW_LOOP void rowBlock(const RecursiveGaussian& g, const float* in, int n, float prev[3][L],
                              float prev2[3][L], float* out) {
  float sum[4][L], o[3][4][L];
  const float* l = in + size_t(n - g.radius - 1) * L;
  const float* r = in + size_t(n + g.radius - 1) * L;
  for (int j = 0; j < 4; ++j)
    for (int p = 0; p < L; ++p) sum[j][p] = l[j * L + p] + r[j * L + p];
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 4; ++j) {
      float* v = o[k][j];
      const float m0 = g.mulIn[k][j];
      for (int p = 0; p < L; ++p) v[p] = sum[0][p] * m0;
      for (int s = 1; s <= j; ++s) {
        const float m = g.mulIn[k][j - s];
        for (int p = 0; p < L; ++p) v[p] = mulAdd<kFma>(m, sum[s][p], v[p]);
      }
      const float m2 = g.mulPrev2[k][j], m1 = g.mulPrev[k][j];
      for (int p = 0; p < L; ++p) v[p] = mulAdd<kFma>(m2, prev2[k][p], v[p]);
      for (int p = 0; p < L; ++p) v[p] = mulAdd<kFma>(m1, prev[k][p], v[p]);
    }
    for (int p = 0; p < L; ++p) prev2[k][p] = o[k][2][p], prev[k][p] = o[k][3][p];
  }
  for (int j = 0; j < 4; ++j)
    for (int p = 0; p < L; ++p)
      out[size_t(n + j) * L + size_t(p)] = o[0][j][p] + (o[1][j][p] + o[2][j][p]);
}

// The blur along one interleaved row, in the order of operations of the
// metric's reference, whose rounding the scores depend on: the recursions
// never forget a rounding error, and on nearly equal pictures those errors
// are a fair part of the SSIM error at the coarse scales.
template <bool kFma, int L>
VORLUX_ROW_LOOP void blurAlongRow(const RecursiveGaussian& g, const float* in, int width,
                                  const float* zeros, float* out) {
  float prev[3][L] = {}, prev2[3][L] = {};
  int n = 1 - g.radius;
  const int firstBlock = (g.radius + 1 + 3) / 4 * 4;
  for (; n < std::min(firstBlock, width); ++n)
    rowStep<kFma, L>(g, in, width, n, zeros, prev, prev2, out);
  for (; n < width - g.radius + 1 - 3; n += 4) rowBlock<kFma, L>(g, in, n, prev, prev2, out);
  for (; n < width; ++n) rowStep<kFma, L>(g, in, width, n, zeros, prev, prev2, out);
}

// One step of the blur down the columns [0, count) of an interleaved row:
// the recursions' states in y1 and y2 (three of each, `stride` apart).
template <bool kFma>
VORLUX_ROW_LOOP void columnStep(const RecursiveGaussian& g, const float* __restrict top,
                                const float* __restrict bottom, float* y1, float* y2, size_t stride,
                                size_t count, float* __restrict out) {
  float* __restrict a1 = y1;
  float* __restrict b1 = y1 + stride;
  float* __restrict c1 = y1 + 2 * stride;
  float* __restrict a2 = y2;
  float* __restrict b2 = y2 + stride;
  float* __restrict c2 = y2 + 2 * stride;
  const float n0 = g.n2[0], n1 = g.n2[1], n2 = g.n2[2];
  const float d0 = -g.d1[0], d1 = -g.d1[1], d2 = -g.d1[2];
  VORLUX_SEPARATE_ARRAYS
  for (size_t i = 0; i < count; ++i) {
    const float s = top[i] + bottom[i];
    const float a = mulAdd<kFma>(n0, s, mulAdd<kFma>(d0, a1[i], -a2[i]));
    const float b = mulAdd<kFma>(n1, s, mulAdd<kFma>(d1, b1[i], -b2[i]));
    const float c = mulAdd<kFma>(n2, s, mulAdd<kFma>(d2, c1[i], -c2[i]));
    a2[i] = a1[i], b2[i] = b1[i], c2[i] = c1[i];
    a1[i] = a, b1[i] = b, c1[i] = c;
    out[i] = a + (b + c);
  }
}

// What the threads measuring one scale share. Rows pass in chunks: the
// threads blur whole rows along, then blocks of columns down and map them,
// then sum rows of the maps. Rows and blocks go to whichever thread asks
// next, so a thread the system holds back does not hold up the others. Each
// value is computed the same way whatever the number of threads.
struct Pipeline {
  struct StopCheck {
    Pipeline* pipeline;
    void operator()() noexcept {
      pipeline->stopped = pipeline->stop->stop_requested();
      // Every thread waits here, so the next step's work can be handed out anew.
      for (std::atomic<int>& n : pipeline->taken) n.store(0, std::memory_order_relaxed);
    }
  };
  const Level* level = nullptr;
  const std::stop_token* stop = nullptr;
  BandSums* sums = nullptr;  // one per chunk
  Layout layout;
  RecursiveGaussian g;
  int width = 0, height = 0, chunks = 0, ringRows = 0;
  std::vector<float> blurred;   // ringRows rows blurred along, layout.lanes per pixel
  std::vector<float> kept;      // the same rows' XYB, 6 planes
  std::vector<float> state;     // the column recursions: y[n-1] x3, then y[n-2] x3
  std::vector<double> partial;  // each column block's 18 map sums over a chunk
  std::vector<float> zeros;     // a row of nothing, beyond the picture
  std::optional<std::barrier<StopCheck>> sync;
  bool stopped = false;
  std::atomic<int> taken[2] = {};  // rows or blocks handed out in this step, by kind

  // The next of `count` items of kind `kind`, or -1 when all are taken.
  int take(int kind, int count) {
    const int i = taken[kind].fetch_add(1, std::memory_order_relaxed);
    return i < count ? i : -1;
  }

  size_t rowFloats() const { return size_t(width) * size_t(layout.lanes); }
  float* blurredRow(int y) { return blurred.data() + size_t(y % ringRows) * rowFloats(); }
  float* keptRow(int y) { return kept.data() + size_t(y % ringRows) * 6 * size_t(width); }
  int blocks() const { return (width + kBlock - 1) / kBlock; }
  double* partialSums(int block) { return partial.data() + size_t(block) * 18; }
  // Rows blurred along before chunk c's columns can be blurred down.
  int rowsReadyFor(int c) const {
    return c < 0 ? 0 : std::min(height, (c + 1) * kChunk + g.radius - 1);
  }
};

struct Scratch {
  std::vector<float> tmp, interleaved, column, planar;
  std::vector<float> map;  // one map's row in a block
  float lanes[18][kSums];  // a block's map sums
  Scratch(const Level& level, int width, int planes) {
    tmp.resize(9 * size_t(std::max(level.byteWidth, width)));
    interleaved.resize(size_t(width) * size_t(planes));
    column.resize(size_t(kBlock) * size_t(planes));
    planar.resize(size_t(planes) * kBlock);
    map.resize(size_t(kBlock));
  }
};

template <bool kFma, int L>
VORLUX_ROW_LOOP void prepareRow(Pipeline& pl, Scratch& s, int y, float cbrtBias) {
  const size_t w = size_t(pl.width);
  float* xyb = pl.keptRow(y);
  for (int pic = 0; pic < 2; ++pic) {
    const float* rgb[3];
    levelRow(*pl.level, pic, y, s.tmp.data(), rgb);
    float* out = xyb + 3 * size_t(pic) * w;
    toXyb(rgb, pl.width, cbrtBias, out, out + w, out + 2 * w);
  }
  interleave<L>(xyb, w, pl.layout, s.interleaved.data());
  blurAlongRow<kFma, L>(pl.g, s.interleaved.data(), pl.width, pl.zeros.data(), pl.blurredRow(y));
}

// Chunk c's rows blurred down and mapped, a block of columns at a time so
// that its recursion states stay in cache; each block's maps summed over
// the chunk.
template <bool kFma, int L>
VORLUX_ROW_LOOP void blurDownAndMap(Pipeline& pl, Scratch& s, int c) {
  const int first = c == 0 ? 1 - pl.g.radius : c * kChunk;
  const int last = std::min(pl.height, (c + 1) * kChunk);
  const size_t stride = size_t(pl.width) * L;
  const Layout& layout = pl.layout;
  for (int block; (block = pl.take(0, pl.blocks())) >= 0;) {
    const int xb = block * kBlock;
    const int count = std::min(kBlock, pl.width - xb);
    const size_t offset = size_t(xb) * L, lanes = size_t(count) * L;
    float* y1 = pl.state.data() + offset;
    float* y2 = y1 + 3 * stride;
    std::fill(&s.lanes[0][0], &s.lanes[0][0] + 18 * kSums, 0.0f);
    for (int n = first; n < last; ++n) {
      const int top = n - pl.g.radius - 1, bottom = n + pl.g.radius - 1;
      const float* t = top >= 0 ? pl.blurredRow(top) + offset : pl.zeros.data();
      const float* b = bottom < pl.height ? pl.blurredRow(bottom) + offset : pl.zeros.data();
      columnStep<kFma>(pl.g, t, b, y1, y2, stride, lanes, s.column.data());
      if (n < 0) continue;
      toPlanes<L>(s.column.data(), count, s.planar.data());
      const float* kept = pl.keptRow(n) + xb;
      const size_t w = size_t(pl.width);
      for (int ch = 0; ch < 3; ++ch)
        if (layout.first[ch] >= 0)
          addChannelMaps(layout, pl.level->weighted[ch], ch, s.planar.data(), kBlock,
                         kept + size_t(ch) * w, kept + size_t(3 + ch) * w, count, s.map.data(),
                         s.lanes + 6 * ch);
    }
    double* sums = pl.partialSums(block);
    for (int m = 0; m < 18; ++m) sums[m] = laneTotal(s.lanes[m]);
  }
}

template <bool kFma, int L>
VORLUX_ROW_LOOP void runPart(Pipeline& pl, Scratch& s) {
  const float cbrtBias = cubeRoot(kOpsinBias);
  for (int c = 0; c <= pl.chunks; ++c) {
    if (c > 0 && pl.take(0, 1) == 0) {  // the previous chunk's sums, in the blocks' order
      double total[18] = {};
      for (int block = 0; block < pl.blocks(); ++block) {
        const double* part = pl.partialSums(block);
        for (int m = 0; m < 18; ++m) total[m] += part[m];
      }
      for (int ch = 0; ch < 3; ++ch)
        for (int m = 0; m < 6; ++m) pl.sums[c - 1].v[ch][m] = total[6 * ch + m];
    }
    if (c < pl.chunks) {
      const int first = pl.rowsReadyFor(c - 1), count = pl.rowsReadyFor(c) - first;
      for (int i; (i = pl.take(1, count)) >= 0;) prepareRow<kFma, L>(pl, s, first + i, cbrtBias);
    }
    pl.sync->arrive_and_wait();
    if (pl.stopped || c == pl.chunks) return;
    blurDownAndMap<kFma, L>(pl, s, c);
    pl.sync->arrive_and_wait();
  }
}

VORLUX_ROW_LOOP bool halveRowsBody(const Level& level, int begin, int end, float* const out[2][3],
                                   int outWidth, const std::stop_token& stop) {
  const size_t scratch = 9 * size_t(std::max(level.byteWidth, level.width));
  std::vector<float> tmp(2 * scratch);
  for (int y = begin; y < end; ++y) {
    if (stop.stop_requested()) return false;
    for (int pic = 0; pic < 2; ++pic) {
      const float *a[3], *b[3];
      levelRow(level, pic, 2 * y, tmp.data(), a);
      levelRow(level, pic, std::min(2 * y + 1, level.height - 1), tmp.data() + scratch, b);
      for (int c = 0; c < 3; ++c)
        halveRow(a[c], b[c], level.width, out[pic][c] + size_t(y) * size_t(outWidth));
    }
  }
  return true;
}

void runPartPlain(Pipeline& pl, Scratch& s) {
  if (pl.layout.lanes == 8)
    runPart<false, 8>(pl, s);
  else
    runPart<false, kMaxLanes>(pl, s);
}

bool halveRowsPlain(const Level& level, int begin, int end, float* const out[2][3], int outWidth,
                    const std::stop_token& stop) {
  return halveRowsBody(level, begin, end, out, outWidth, stop);
}

#if defined(VORLUX_AVX2)

VORLUX_AVX2 void runPartAvx2(Pipeline& pl, Scratch& s) {
  if (pl.layout.lanes == 8)
    runPart<true, 8>(pl, s);
  else
    runPart<true, kMaxLanes>(pl, s);
}

VORLUX_AVX2 bool halveRowsAvx2(const Level& level, int begin, int end, float* const out[2][3],
                               int outWidth, const std::stop_token& stop) {
  return halveRowsBody(level, begin, end, out, outWidth, stop);
}

#endif

}  // namespace

int bandCount(int height) { return (height + kChunk - 1) / kChunk; }

bool measureLevel(const Level& level, int threads, const std::stop_token& stop, BandSums* sums) {
  if (!level.stored() && !level.halved && fullScaleInStrips())
    return measureFullScale(level, threads, stop, sums);
  auto run = runPartPlain;
#if defined(VORLUX_AVX2)
  if (hasAvx2()) run = runPartAvx2;
#endif
  Pipeline pl;
  pl.level = &level;
  pl.stop = &stop;
  pl.sums = sums;
  pl.layout = layoutFor(level);
  pl.g = recursiveGaussian(1.5);
  pl.width = level.width;
  pl.height = level.height;
  pl.chunks = bandCount(level.height);
  pl.ringRows = kChunk + 2 * pl.g.radius + 2;
  const size_t w = size_t(level.width), lanes = size_t(pl.layout.lanes);
  pl.blurred.resize(size_t(pl.ringRows) * w * lanes);
  pl.kept.resize(size_t(pl.ringRows) * 6 * w);
  pl.state.assign(6 * w * lanes, 0.0f);
  pl.partial.resize(size_t(pl.blocks()) * 18);
  pl.zeros.assign(w * lanes, 0.0f);
  // Columns are split in blocks: more parts than blocks would idle.
  const int wanted = std::clamp(std::min(threads, (level.width + kBlock - 1) / kBlock), 1,
                                std::max(1, level.height / 4));
  std::vector<Scratch> scratch;
  scratch.reserve(size_t(wanted));
  for (int i = 0; i < wanted; ++i) scratch.emplace_back(level, level.width, pl.layout.lanes);

  // Helpers wait until the number of parts is settled by how many started.
  std::mutex m;
  std::condition_variable settled;
  int parts = 0;
  std::vector<std::jthread> helpers;
  helpers.reserve(size_t(wanted - 1));
  const auto settle = [&](int n) {
    {
      std::lock_guard lock(m);
      pl.sync.emplace(n, Pipeline::StopCheck{&pl});
      parts = n;
    }
    settled.notify_all();
  };
  try {
    for (int i = 1; i < wanted; ++i)
      helpers.emplace_back([&, i] {
        {
          std::unique_lock lock(m);
          settled.wait(lock, [&] { return parts > 0; });
          if (i >= parts) return;
        }
        run(pl, scratch[size_t(i)]);
      });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  settle(int(helpers.size()) + 1);
  run(pl, scratch[0]);
  helpers.clear();  // joins
  return !pl.stopped;
}

bool halveRows(const Level& level, int begin, int end, float* const out[2][3], int outWidth,
               const std::stop_token& stop) {
#if defined(VORLUX_AVX2)
  if (hasAvx2()) return halveRowsAvx2(level, begin, end, out, outWidth, stop);
#endif
  return halveRowsPlain(level, begin, end, out, outWidth, stop);
}

}  // namespace vorlux::ssimulacra2
