// A scale measured in the order of operations of the metric's reference:
// the scales from 1:4 on, whose scores follow the rounding of its blur.
#include "ssimulacra2_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "recursive_gaussian.h"
#include "ssimulacra2_loops.h"
#include "ssimulacra2_parts.h"

namespace vorlux::ssimulacra2 {
namespace {

constexpr int kBlock = 64;  // columns blurred down together
constexpr int kTile = 256;  // columns of a tile: a whole number of blocks
// Rows blurred along together, one in each lane of the recursions' vectors:
// every lane does useful work whatever planes a scale blurs.
constexpr int kGroup = 16;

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

// A channel's plane `index` of the layout at eight pixels into p, from the
// channel's values u and v in the two pictures.
VORLUX_ROW_LOOP void planeOf(const Layout& layout, int index, const Eight& u, const Eight& v,
                             Eight& p) {
  switch (index) {
    case kMean1:
      p = u;
      break;
    case kMean2:
      p = v;
      break;
    case kCross:
      p = u * v;
      break;
    case kSquare1:
      p = layout.sumSquares ? u * u + v * v : u * u;
      break;
    default:
      p = v * v;
  }
}

// One output of the blur along a row, bounds checked; the recursion state of
// every lane in prev and prev2. Input column i is at in[(i - inFrom) L],
// output n at out[(n - outFrom) L].
template <InstructionSet kIsa, int L>
VORLUX_ROW_LOOP void rowStep(const RecursiveGaussian& g, const float* in, int inFrom, int width,
                             int n, const float* zeros, float prev[3][L], float prev2[3][L],
                             float* out, int outFrom) {
  const int left = n - g.radius - 1, right = n + g.radius - 1;
  const float* l = left >= 0 ? in + size_t(left - inFrom) * L : zeros;
  const float* r = right < width ? in + size_t(right - inFrom) * L : zeros;
  float sum[L], o[3][L];
  for (int p = 0; p < L; ++p) sum[p] = l[p] + r[p];
  for (int k = 0; k < 3; ++k)
    for (int p = 0; p < L; ++p) {
      float v = sum[p] * g.mulIn[k][0];
      v = mulAdd<kIsa>(g.mulPrev2[k][0], prev2[k][p], v);
      prev2[k][p] = prev[k][p];
      v = mulAdd<kIsa>(g.mulPrev[k][0], prev[k][p], v);
      prev[k][p] = v;
      o[k][p] = v;
    }
  if (n >= 0)
    for (int p = 0; p < L; ++p)
      out[size_t(n - outFrom) * L + size_t(p)] = o[0][p] + (o[1][p] + o[2][p]);
}

// Four outputs of the blur along a row, away from its ends: all of a
// lane's work in one loop over the lanes, which keeps the recursions' state
// and sums in registers.
template <InstructionSet kIsa, int L>
VORLUX_ROW_LOOP void rowBlock(const RecursiveGaussian& g, const float* __restrict in, int inFrom,
                              int n, float prev[3][L], float prev2[3][L], float* __restrict out,
                              int outFrom) {
  const float* l = in + size_t(n - g.radius - 1 - inFrom) * L;
  const float* r = in + size_t(n + g.radius - 1 - inFrom) * L;
  float* o = out + size_t(n - outFrom) * L;
  VORLUX_SEPARATE_ARRAYS
  for (int p = 0; p < L; ++p) {
    float sum[4], v[3][4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) sum[j] = l[j * L + p] + r[j * L + p];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) {
        float w = sum[0] * g.mulIn[k][j];
#pragma GCC unroll 4
        for (int s = 1; s <= j; ++s) w = mulAdd<kIsa>(g.mulIn[k][j - s], sum[s], w);
        w = mulAdd<kIsa>(g.mulPrev2[k][j], prev2[k][p], w);
        v[k][j] = mulAdd<kIsa>(g.mulPrev[k][j], prev[k][p], w);
      }
      prev2[k][p] = v[k][2];
      prev[k][p] = v[k][3];
    }
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) o[j * L + p] = v[0][j] + (v[1][j] + v[2][j]);
  }
}

// Outputs [nBegin, nEnd) of the blur along rows side by side, in the
// order of operations of the metric's reference, whose rounding the scores
// depend on: the recursions never forget a rounding error, and on nearly
// equal pictures those errors are a fair part of the SSIM error at the
// coarse scales. The row runs from n = 1 - radius, one output at a time,
// then four at a time from a multiple of four while all their inputs are
// inside, then one at a time again; a row cut at multiples of four into
// ranges, each continuing the last one's state, takes exactly those steps.
template <InstructionSet kIsa, int L>
VORLUX_ROW_LOOP void blurAlongRange(const RecursiveGaussian& g, const float* in, int inFrom,
                                    int width, int nBegin, int nEnd, const float* zeros,
                                    float prev[3][L], float prev2[3][L], float* out, int outFrom) {
  const int firstBlock = (g.radius + 1 + 3) / 4 * 4;
  const int blocksBelow = width - g.radius + 1 - 3;
  for (int n = nBegin; n < nEnd;) {
    if (n >= firstBlock && n % 4 == 0 && n < blocksBelow) {
      rowBlock<kIsa, L>(g, in, inFrom, n, prev, prev2, out, outFrom);
      n += 4;
    } else {
      rowStep<kIsa, L>(g, in, inFrom, width, n, zeros, prev, prev2, out, outFrom);
      ++n;
    }
  }
}

// What the threads measuring one scale share. The scale is cut into tiles
// of kChunk rows by kTile columns. A tile blurs its rows along, continuing
// the recursions of the tile on its left, then blurs its columns down,
// continuing those of the tile above, and maps them; its rows blurred along
// wait in its column's own ring of rows, small enough to stay in cache.
// Threads take rows of tiles in turn and go along them left to right, each
// tile after the one above it: a wavefront. Each value is computed the same
// way whatever the number of threads.
struct Pipeline {
  const Scale* scale = nullptr;
  const std::stop_token* stop = nullptr;
  const NextScale* next = nullptr;  // filled on the way, unless null
  Layout layout;
  RecursiveGaussian g;
  int width = 0, height = 0, chunks = 0, tiles = 0, ringRows = 0;
  std::vector<float> blurred;   // per column of tiles: ringRows rows of planes blurred along
  std::vector<float> kept;      // per column of tiles: the same rows' XYB, 6 rows with the halo
  std::vector<float> state;     // per column of tiles and plane: y[n-1] x3, y[n-2] x3
  std::vector<double> partial;  // per chunk and block of kBlock columns: its 18 map sums
  std::vector<float> zeros;     // a row of nothing, beyond the picture
  std::atomic<int> nextChunk{0};
  std::mutex m;
  std::condition_variable progressed;
  std::vector<int> done;  // per chunk: how many of its tiles are measured
  bool stopped = false;

  // Floats from one plane of a tile's row (or recursion state) to the next,
  // and from one row to the next: a few cache lines more than the planes,
  // so that the rows read together do not fall 4 KiB apart, where the
  // processor takes their loads and stores for the same address.
  static constexpr size_t kPlaneFloats = kTile + 16;
  size_t rowFloats() const { return size_t(layout.planes) * kPlaneFloats + 16; }
  // Floats of one of a row's six XYB rows kept, with the recursions' reach
  // either side, a whole number of eight.
  size_t keptFloats() const { return size_t(kTile + 2 * g.radius + 7) / 8 * 8; }
  int blocks() const { return (width + kBlock - 1) / kBlock; }
  float* blurredRow(int tile, int y) {
    return blurred.data() + (size_t(tile) * size_t(ringRows) + size_t(y % ringRows)) * rowFloats();
  }
  float* keptRow(int tile, int y) {
    return kept.data() +
           (size_t(tile) * size_t(ringRows) + size_t(y % ringRows)) * 6 * keptFloats();
  }
  float* stateOf(int tile) { return state.data() + size_t(tile) * 6 * rowFloats(); }
  double* partialSums(int chunk, int block) {
    return partial.data() + (size_t(chunk) * size_t(blocks()) + size_t(block)) * 18;
  }
  // Rows blurred along before chunk c's columns can be blurred down.
  int rowsReadyFor(int c) const {
    return c < 0 ? 0 : std::min(height, (c + 1) * kChunk + g.radius - 1);
  }
  // The columns a tile's rows are read over: its own and the recursions'
  // reach either side.
  int readFrom(int tile) const { return std::max(0, tile * kTile - g.radius - 1); }
  int readTo(int tile) const { return std::min(width, (tile + 1) * kTile + g.radius - 1); }

  // Waits until the tile above (chunk, tile) is measured; false when stopped.
  bool waitAbove(int chunk, int tile) {
    std::unique_lock lock(m);
    progressed.wait(lock, [&] { return stopped || chunk == 0 || done[size_t(chunk - 1)] > tile; });
    return !stopped;
  }
  void finished(int chunk, int tile) {
    {
      std::lock_guard lock(m);
      done[size_t(chunk)] = tile + 1;
    }
    progressed.notify_all();
  }
  void stopAll() {
    {
      std::lock_guard lock(m);
      stopped = true;
    }
    progressed.notify_all();
  }
};

// The recursions' state of a group's rows along one plane: y[n-1] and
// y[n-2] of each of the three.
struct AlongState {
  float prev[3][kGroup], prev2[3][kGroup];
};

struct Scratch {
  std::vector<float> tmp;      // what makes a row's linear R,G,B
  std::vector<float> upper;    // both pictures' linear R,G,B of the tile's last even row
  std::vector<float> grouped;  // one plane of a group's rows, a pixel's kGroup rows side by side
  std::vector<float> along;    // the same blurred along, the tile's columns
  std::vector<AlongState> states;  // per group of a chunk and plane
  std::vector<float> column;       // a block's planes blurred both ways, kBlock floats apart
  std::vector<float> map;          // one map's row in a block
  float lanes[18][kSums];          // a block's map sums
  explicit Scratch(const Pipeline& pl) {
    const size_t read = pl.keptFloats(), planes = size_t(pl.layout.planes);
    tmp.resize(15 * read);
    upper.resize(6 * size_t(kTile));
    grouped.resize(read * kGroup);
    along.resize(size_t(kTile) * kGroup);
    states.resize(size_t((kChunk + pl.g.radius + kGroup - 1) / kGroup) * planes);
    column.resize(planes * kBlock);
    map.resize(size_t(kBlock));
  }
};

// Row y of tile `tile`: both pictures' XYB, the recursions' reach either
// side, kept in its ring.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void keepRow(Pipeline& pl, Scratch& s, int tile, int y, float cbrtBias) {
  const int x0 = tile * kTile, x1 = std::min(pl.width, x0 + kTile);
  const int from = pl.readFrom(tile), to = pl.readTo(tile);
  const size_t apart = pl.keptFloats();
  float* kept = pl.keptRow(tile, y);
  for (int pic = 0; pic < 2; ++pic) {
    const float* rgb[3];
    scaleRow<kIsa>(*pl.scale, pic, y, from, to, s.tmp.data(), rgb);
    if (pl.next)
      halveIntoNext<kIsa>(pl.next->planes[pic], pl.next->width, pl.height, y, rgb, x0 - from, x0,
                          x1 - x0, s.upper.data() + 3 * size_t(pic) * kTile, kTile);
    float* out = kept + 3 * size_t(pic) * apart;
    toXyb(pl.layout, rgb, to - from, cbrtBias, out, out + apart, out + 2 * apart);
  }
}

// Plane `plane` of rows [y0, y0 + rows) of tile `tile`, from their kept
// XYB, into s.grouped: each pixel's kGroup rows side by side, rows past
// `rows` zero.
VORLUX_ROW_LOOP void groupPlane(Pipeline& pl, Scratch& s, int tile, int y0, int rows, int ch,
                                int index) {
  const size_t apart = pl.keptFloats();
  const int w = pl.readTo(tile) - pl.readFrom(tile);
  const Eight none = {};
  for (int half = 0; half < kGroup / 8; ++half) {
    const float* u[8];
    const float* v[8];
    for (int i = 0; i < 8; ++i) {
      const int row = 8 * half + i;
      const float* kept = row < rows ? pl.keptRow(tile, y0 + row) : nullptr;
      u[i] = kept ? kept + size_t(ch) * apart : nullptr;
      v[i] = kept ? kept + size_t(3 + ch) * apart : nullptr;
    }
    for (int x = 0; x < w; x += 8) {
      Eight values[8], pixels[8];
      for (int i = 0; i < 8; ++i) {
        if (!u[i]) {
          values[i] = none;
          continue;
        }
        Eight a, b;
        loadEight(u[i] + x, a);
        loadEight(v[i] + x, b);
        planeOf(pl.layout, index, a, b, values[i]);
      }
      transpose8(values, pixels);
      for (int j = 0; j < 8; ++j)
        storeEight(s.grouped.data() + size_t(x + j) * kGroup + 8 * size_t(half), pixels[j]);
    }
  }
}

// The tile's columns of s.along, a pixel's kGroup rows side by side, into
// plane `plane` of rows [y0, y0 + rows) in the ring.
VORLUX_ROW_LOOP void ungroupPlane(Pipeline& pl, Scratch& s, int tile, int y0, int rows, int plane) {
  const int count = std::min(pl.width, (tile + 1) * kTile) - tile * kTile;
  for (int half = 0; half < kGroup / 8; ++half) {
    if (8 * half >= rows) break;
    float* out[8];
    for (int i = 0; i < 8; ++i) {
      const int row = 8 * half + i;
      out[i] = row < rows ? pl.blurredRow(tile, y0 + row) + size_t(plane) * Pipeline::kPlaneFloats
                          : nullptr;
    }
    for (int x = 0; x < count; x += 8) {
      Eight pixels[8], values[8];
      for (int j = 0; j < 8; ++j)
        loadEight(s.along.data() + size_t(x + j) * kGroup + 8 * size_t(half), pixels[j]);
      transpose8(pixels, values);
      for (int i = 0; i < 8; ++i)
        if (out[i]) storeEight(out[i] + x, values[i]);
    }
  }
}

// Rows [y0, y0 + rows) of tile `tile`, their XYB kept, blurred along into
// the ring, a plane at a time; `states` the recursions' state of each plane
// at the tile's left edge, left at its right edge.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void blurGroupAlong(Pipeline& pl, Scratch& s, int tile, int y0, int rows,
                                    AlongState* states) {
  const Layout& layout = pl.layout;
  const int x0 = tile * kTile, x1 = std::min(pl.width, x0 + kTile);
  for (int ch = 0; ch < 3; ++ch) {
    if (layout.first[ch] < 0) continue;
    const int count = layout.ssim[ch] ? (layout.sumSquares ? 4 : 5) : 2;
    for (int index = 0; index < count; ++index) {
      const int plane = layout.first[ch] + index;
      groupPlane(pl, s, tile, y0, rows, ch, index);
      // Local copies of the state, which the compiler keeps in registers.
      AlongState st = states[plane];
      blurAlongRange<kIsa, kGroup>(pl.g, s.grouped.data(), pl.readFrom(tile), pl.width,
                                   tile == 0 ? 1 - pl.g.radius : x0, x1, pl.zeros.data(), st.prev,
                                   st.prev2, s.along.data(), x0);
      states[plane] = st;
      ungroupPlane(pl, s, tile, y0, rows, plane);
    }
  }
}

// Chunk c's rows of tile `tile` blurred down and mapped, a block of columns
// at a time so that its recursion states stay in the nearest cache; each
// block's maps summed over the chunk.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void blurDownAndMap(Pipeline& pl, Scratch& s, int c, int tile) {
  const int radius = pl.g.radius;
  const int first = c == 0 ? 1 - radius : c * kChunk;
  const int last = std::min(pl.height, (c + 1) * kChunk);
  const int x0 = tile * kTile, x1 = std::min(pl.width, x0 + kTile);
  const size_t plane = Pipeline::kPlaneFloats, apart = pl.keptFloats();
  const size_t inKept = size_t(x0 - pl.readFrom(tile));
  const Layout& layout = pl.layout;
  for (int xb = x0; xb < x1; xb += kBlock) {
    const int count = std::min(kBlock, x1 - xb);
    const size_t offset = size_t(xb - x0);
    std::fill(&s.lanes[0][0], &s.lanes[0][0] + 18 * kSums, 0.0f);
    for (int n = first; n < last; ++n) {
      const int top = n - radius - 1, bottom = n + radius - 1;
      const float* t = top >= 0 ? pl.blurredRow(tile, top) : pl.zeros.data();
      const float* b = bottom < pl.height ? pl.blurredRow(tile, bottom) : pl.zeros.data();
      for (int p = 0; p < layout.planes; ++p) {
        float* y1 = pl.stateOf(tile) + 6 * size_t(p) * plane + offset;
        columnStep<kIsa>(pl.g, t + size_t(p) * plane + offset, b + size_t(p) * plane + offset, y1,
                         y1 + 3 * plane, plane, size_t(count),
                         s.column.data() + size_t(p) * kBlock);
      }
      if (n < 0) continue;
      const float* kept = pl.keptRow(tile, n) + inKept + offset;
      for (int ch = 0; ch < 3; ++ch)
        if (layout.first[ch] >= 0)
          addChannelMaps(layout, pl.scale->weighted[ch], ch, s.column.data(), kBlock,
                         kept + size_t(ch) * apart, kept + size_t(3 + ch) * apart, count,
                         s.map.data(), s.lanes + 6 * ch);
    }
    double* sums = pl.partialSums(c, xb / kBlock);
    for (int m = 0; m < 18; ++m) sums[m] = laneTotal(s.lanes[m]);
  }
}

template <InstructionSet kIsa>
VORLUX_ROW_LOOP void runPartOf(Pipeline& pl, Scratch& s) {
  const float cbrtBias = cubeRoot(kOpsinBias);
  const size_t planes = size_t(pl.layout.planes);
  for (int c; (c = pl.nextChunk.fetch_add(1, std::memory_order_relaxed)) < pl.chunks;) {
    const int first = pl.rowsReadyFor(c - 1), last = pl.rowsReadyFor(c);
    std::fill(s.states.begin(), s.states.end(), AlongState{});
    for (int tile = 0; tile < pl.tiles; ++tile) {
      if (pl.stop->stop_requested()) pl.stopAll();
      if (!pl.waitAbove(c, tile)) return;
      for (int y = first; y < last; ++y) keepRow<kIsa>(pl, s, tile, y, cbrtBias);
      for (int y0 = first; y0 < last; y0 += kGroup)
        blurGroupAlong<kIsa>(pl, s, tile, y0, std::min(kGroup, last - y0),
                             s.states.data() + size_t((y0 - first) / kGroup) * planes);
      blurDownAndMap<kIsa>(pl, s, c, tile);
      pl.finished(c, tile);
    }
  }
}

void runPartPortable(Pipeline& pl, Scratch& s) { runPartOf<InstructionSet::Portable>(pl, s); }
VORLUX_TARGET_AVX2 void runPartAvx2(Pipeline& pl, Scratch& s) {
  runPartOf<InstructionSet::Avx2>(pl, s);
}
VORLUX_TARGET_AVX512 void runPartAvx512(Pipeline& pl, Scratch& s) {
  runPartOf<InstructionSet::Avx512>(pl, s);
}

}  // namespace

int chunkCount(int height) { return (height + kChunk - 1) / kChunk; }

bool measureInTiles(const Scale& scale, int threads, const std::stop_token& stop, ChunkSums* sums,
                    const NextScale* next) {
  const auto run =
      builtFor(scale.context->instructionSet(), runPartPortable, runPartAvx2, runPartAvx512);
  Pipeline pl;
  pl.scale = &scale;
  pl.stop = &stop;
  pl.next = next;
  pl.layout = layoutFor(scale);
  pl.g = recursiveGaussian(1.5);
  pl.width = scale.width;
  pl.height = scale.height;
  pl.chunks = chunkCount(scale.height);
  pl.tiles = (scale.width + kTile - 1) / kTile;
  pl.ringRows = kChunk + 2 * pl.g.radius + 2;
  const size_t tiles = size_t(pl.tiles), ring = size_t(pl.ringRows);
  pl.blurred.resize(tiles * ring * pl.rowFloats());
  pl.kept.assign(tiles * ring * 6 * pl.keptFloats(), 0.0f);
  pl.state.assign(tiles * 6 * pl.rowFloats(), 0.0f);
  pl.partial.resize(size_t(pl.chunks) * size_t(pl.blocks()) * 18);
  pl.zeros.assign(pl.rowFloats(), 0.0f);
  pl.done.assign(size_t(pl.chunks), 0);
  // Scratch first, so that a failed allocation throws here, not on a helper.
  const int wanted = std::clamp(threads, 1, pl.chunks);
  std::vector<Scratch> scratch;
  scratch.reserve(size_t(wanted));
  for (int i = 0; i < wanted; ++i) scratch.emplace_back(pl);
  runParts(scale, wanted, [&](int i) { run(pl, scratch[size_t(i)]); });
  if (pl.stopped) return false;
  addParts(
      pl.chunks, pl.blocks(), [&](int c, int block) { return pl.partialSums(c, block); }, sums);
  return true;
}

namespace {

// A channel whose weighed maps are all 4-norms: they follow the largest
// errors, not the rounding of the blur on nearly equal pictures.
bool onlyFourthPowers(const bool weighted[6]) {
  return !weighted[0] && !weighted[2] && !weighted[4];
}

}  // namespace

SplitScale splitByBlur(const Scale& scale) {
  SplitScale split{scale, scale};
  for (int c = 0; c < 3; ++c) {
    const bool* w = scale.weighted[c];
    if (!(w[0] || w[1] || w[2] || w[3] || w[4] || w[5])) continue;
    const bool byKernel = onlyFourthPowers(w);
    Scale& without = byKernel ? split.recursions : split.kernel;
    std::fill(without.weighted[c], without.weighted[c] + 6, false);
    (byKernel ? split.anyKernel : split.anyRecursions) = true;
  }
  return split;
}

void addChunks(const std::vector<ChunkSums>& from, ChunkSums* to) {
  for (size_t b = 0; b < from.size(); ++b)
    for (int c = 0; c < 3; ++c)
      for (int m = 0; m < 6; ++m) to[b].v[c][m] += from[b].v[c][m];
}

}  // namespace vorlux::ssimulacra2
