#pragma once
// The row loops both ways of measuring a scale share. Every loop runs along
// a row, so the compiler vectorises it; they are inlined into an entry point
// per instruction set, one of which is chosen at run time. Each rounds every
// operation as the others do (no contraction into fused multiply-adds but
// mulAdd's), so the score is the same to the bit on each.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "imaging/instruction_set.h"
#include "recursive_gaussian.h"
#include "ssimulacra2_rows.h"

#define VORLUX_ROW_LOOP inline __attribute__((always_inline))
// The row loops read and write separate arrays; after inlining the compiler
// cannot see that for itself.
#if defined(__clang__)
#define VORLUX_SEPARATE_ARRAYS _Pragma("clang loop vectorize(assume_safety)")
#else
#define VORLUX_SEPARATE_ARRAYS _Pragma("GCC ivdep")
#endif

namespace vorlux::ssimulacra2 {

// Linear R,G,B to the three cone responses, as the metric defines them; the
// bias keeps the cube root's slope finite near black.
constexpr float kOpsin[9] = {0.30f,
                             1.0f - 0.078f - 0.30f,
                             0.078f,
                             0.23f,
                             1.0f - 0.078f - 0.23f,
                             0.078f,
                             0.24342268924547819f,
                             0.20476744424496821f,
                             1.0f - 0.24342268924547819f - 0.20476744424496821f};
constexpr float kOpsinBias = 0.0037930732552754493f;
constexpr float kC2 = 0.0009f;  // keeps the structure term finite on flat ground

// The planes a scale blurs, as it needs them. A channel whose SSIM maps
// count has, from its first plane, the means of both pictures, of the first
// one's square (or of both squares summed), of their product and, unless
// summed, of the second one's square; one with only edge maps counted the
// two means; one with nothing counted none.
constexpr int kMean1 = 0, kMean2 = 1, kSquare1 = 2, kCross = 3, kSquare2 = 4;
struct Layout {
  bool sumSquares = false;
  int planes = 0;
  int first[3] = {-1, -1, -1};  // each channel's first plane, or -1
  bool ssim[3] = {};            // its SSIM maps counted
  bool edges[3] = {};           // its artefact or detail-loss maps counted
};

inline Layout layoutFor(const Scale& scale) {
  Layout l;
  l.sumSquares = scale.sumSquares;
  for (int c = 0; c < 3; ++c) {
    const bool* w = scale.weighted[c];
    l.ssim[c] = w[0] || w[1];
    l.edges[c] = w[2] || w[3] || w[4] || w[5];
    if (!l.ssim[c] && !l.edges[c]) continue;
    l.first[c] = l.planes;
    l.planes += l.ssim[c] ? (l.sumSquares ? 4 : 5) : 2;
  }
  return l;
}

constexpr int kChunk = 32;  // rows summed apart: the scores do not depend on the thread count

// Cube root of v > 0 to float precision in operations that vectorise: the
// inverse cube root guessed from the bits, refined by Newton's method
// without a division, times v squared.
VORLUX_ROW_LOOP float cubeRoot(float v) {
  const auto bits = static_cast<float>(__builtin_bit_cast(int32_t, v));
  float r = __builtin_bit_cast(float, 0x54a2'1d2a - static_cast<int32_t>(bits * (1.0f / 3.0f)));
  const float third = v * (1.0f / 3.0f);
  float r2 = r * r;
  r = r * (4.0f / 3.0f) - third * (r2 * r2);
  r2 = r * r;
  r = r * (4.0f / 3.0f) - third * (r2 * r2);
  r2 = r * r;
  r = r * (4.0f / 3.0f) - third * (r2 * r2);
  return v * (r * r);
}

// Written out, so the loops calling them stay free of calls and vectorise.
VORLUX_ROW_LOOP float atLeast(float v, float floor) { return v > floor ? v : floor; }
VORLUX_ROW_LOOP float magnitude(float v) { return __builtin_fabsf(v); }

// B,G,R bytes to linear R,G,B through the table. The table's loads bound
// the loop, so two pixels come from one 8-byte load, which stays inside the
// row while a third pixel follows; the vectoriser's version is slower.
VORLUX_ROW_LOOP void bytesToLinear(const uint8_t* __restrict p, int width,
                                   const float* __restrict lut, float* __restrict r,
                                   float* __restrict g, float* __restrict b) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little)
    for (; x + 3 <= width; x += 2) {
      uint64_t v;
      __builtin_memcpy(&v, p + 3 * x, sizeof v);
      b[x] = lut[v & 255];
      g[x] = lut[(v >> 8) & 255];
      r[x] = lut[(v >> 16) & 255];
      b[x + 1] = lut[(v >> 24) & 255];
      g[x + 1] = lut[(v >> 32) & 255];
      r[x + 1] = lut[(v >> 40) & 255];
    }
  for (; x < width; ++x) {
    b[x] = lut[p[3 * x]];
    g[x] = lut[p[3 * x + 1]];
    r[x] = lut[p[3 * x + 2]];
  }
}

// Rows a and b from column 2x on, two vectors V of each: a's first and
// second, then b's.
template <typename V>
VORLUX_ROW_LOOP void loadPairs(const float* a, const float* b, int x, V (&v)[4]) {
  constexpr int n = sizeof(V) / sizeof(float);
  __builtin_memcpy(&v[0], a + 2 * x, sizeof(V));
  __builtin_memcpy(&v[1], a + 2 * x + n, sizeof(V));
  __builtin_memcpy(&v[2], b + 2 * x, sizeof(V));
  __builtin_memcpy(&v[3], b + 2 * x + n, sizeof(V));
}

// 2x2 means of rows a and b (`width` wide), the last column repeated when
// the width is odd; summed in the order the metric's reference sums them.
// With AVX2, eight at a time: the even and odd columns are picked within
// each half of two vectors, one instruction each way, and the means put back
// in order at the end; the vectoriser's own picking is twice as slow. With
// AVX-512, sixteen, picked across both vectors in order.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void halveRow(const float* __restrict a, const float* __restrict b, int width,
                              float* __restrict out) {
  const int pairs = width / 2;
  int x = 0;
  if constexpr (kIsa == InstructionSet::Avx512) {
    using Sixteen = float __attribute__((vector_size(64)));
    for (; x + 16 <= pairs; x += 16) {
      Sixteen v[4];
      loadPairs(a, b, x, v);
#define VORLUX_EVEN 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30
#define VORLUX_ODD 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31
      const Sixteen mean = (((__builtin_shufflevector(v[0], v[1], VORLUX_EVEN) +
                              __builtin_shufflevector(v[0], v[1], VORLUX_ODD)) +
                             __builtin_shufflevector(v[2], v[3], VORLUX_EVEN)) +
                            __builtin_shufflevector(v[2], v[3], VORLUX_ODD)) *
                           0.25f;
#undef VORLUX_EVEN
#undef VORLUX_ODD
      __builtin_memcpy(out + x, &mean, sizeof mean);
    }
  }
  if constexpr (kIsa != InstructionSet::Portable) {
    using Eight = float __attribute__((vector_size(32)));
    for (; x + 8 <= pairs; x += 8) {
      Eight v[4];
      loadPairs(a, b, x, v);
      // Columns 0 2 8 10 4 6 12 14 of the sixteen, and the odd ones beside them.
      const Eight sum = (((__builtin_shufflevector(v[0], v[1], 0, 2, 8, 10, 4, 6, 12, 14) +
                           __builtin_shufflevector(v[0], v[1], 1, 3, 9, 11, 5, 7, 13, 15)) +
                          __builtin_shufflevector(v[2], v[3], 0, 2, 8, 10, 4, 6, 12, 14)) +
                         __builtin_shufflevector(v[2], v[3], 1, 3, 9, 11, 5, 7, 13, 15)) *
                        0.25f;
      const Eight mean = __builtin_shufflevector(sum, sum, 0, 1, 4, 5, 2, 3, 6, 7);
      __builtin_memcpy(out + x, &mean, sizeof mean);
    }
  }
  VORLUX_SEPARATE_ARRAYS
  for (; x < pairs; ++x) out[x] = (((a[2 * x] + a[2 * x + 1]) + b[2 * x]) + b[2 * x + 1]) * 0.25f;
  if (width % 2) {
    const float l = a[width - 1], m = b[width - 1];
    out[pairs] = (((l + l) + m) + m) * 0.25f;
  }
}

// Linear R,G,B of columns [from, to) of row y of one picture of `scale`:
// pointers into the stored planes, or rows made in `tmp` (15 floats per
// column).
template <InstructionSet kIsa>
VORLUX_ROW_LOOP void scaleRow(const Scale& scale, int pic, int y, int from, int to, float* tmp,
                              const float* rgb[3]) {
  const size_t n = size_t(to - from);
  if (scale.stored()) {
    for (int c = 0; c < 3; ++c)
      rgb[c] = scale.planes[pic][c] + size_t(y) * size_t(scale.width) + size_t(from);
    return;
  }
  const PixelRows& src = scale.bytes[pic];
  if (!scale.halved) {
    bytesToLinear(src.top + y * src.stride + 3 * from, int(n), scale.linearOfByte, tmp, tmp + n,
                  tmp + 2 * n);
    for (int c = 0; c < 3; ++c) rgb[c] = tmp + size_t(c) * n;
    return;
  }
  // The byte columns behind [from, to); an odd last one is repeated by halveRow.
  const int bytesFrom = 2 * from, bytes = std::min(2 * to, scale.byteWidth) - bytesFrom;
  const size_t bn = 2 * n;
  float* a = tmp;
  float* b = tmp + 3 * bn;
  float* out = tmp + 6 * bn;
  const int y0 = 2 * y, y1 = std::min(2 * y + 1, scale.byteHeight - 1);
  bytesToLinear(src.top + y0 * src.stride + 3 * bytesFrom, bytes, scale.linearOfByte, a, a + bn,
                a + 2 * bn);
  bytesToLinear(src.top + y1 * src.stride + 3 * bytesFrom, bytes, scale.linearOfByte, b, b + bn,
                b + 2 * bn);
  for (size_t c = 0; c < 3; ++c) {
    halveRow<kIsa>(a + c * bn, b + c * bn, bytes, out + c * n);
    rgb[c] = out + c * n;
  }
}

// Whether row y of a scale `height` rows high ends a pair of rows whose 2x2
// means make a row of the next scale: each odd row, and a last even row,
// which is then paired with itself.
VORLUX_ROW_LOOP bool endsPair(int y, int height) { return y % 2 == 1 || y + 1 == height; }

// The 2x2 means of `count` columns of rows y - 1 and y into out[3], when
// row y of a scale `height` rows high ends a pair; false otherwise. `above`
// and `row` are the two rows' linear R,G,B; a last even row pairs with
// itself.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP bool halvePair(int height, int y, const float* const above[3],
                               const float* const row[3], int count, float* const out[3]) {
  if (!endsPair(y, height)) return false;
  for (size_t c = 0; c < 3; ++c) halveRow<kIsa>(y % 2 ? above[c] : row[c], row[c], count, out[c]);
  return true;
}

// The same for row y as rgb holds it (from `offset` on), when the rows are
// not kept where they were made: a row that does not end a pair waits in
// `upper` (three rows `apart` floats apart). With even first columns, parts
// of rows taken on their own pair up as the whole scale's do.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP bool halveRows(int height, int y, const float* const rgb[3], int offset, int count,
                               float* upper, size_t apart, float* const out[3]) {
  if (!endsPair(y, height)) {
    for (size_t c = 0; c < 3; ++c) std::copy_n(rgb[c] + offset, count, upper + c * apart);
    return false;
  }
  const float* const above[3] = {upper, upper + apart, upper + 2 * apart};
  const float* const row[3] = {rgb[0] + offset, rgb[1] + offset, rgb[2] + offset};
  return halvePair<kIsa>(height, y, above, row, count, out);
}

// Columns [x0, x0 + count) of the next scale's planes, `nextWidth` floats a
// row, from row y as halveRows takes it; x0 even. True when a row of them
// was made.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP bool halveIntoNext(float* const next[3], int nextWidth, int height, int y,
                                   const float* const rgb[3], int offset, int x0, int count,
                                   float* upper, size_t apart) {
  const size_t at = size_t(y / 2) * size_t(nextWidth) + size_t(x0 / 2);
  float* const out[3] = {next[0] + at, next[1] + at, next[2] + at};
  return halveRows<kIsa>(height, y, rgb, offset, count, upper, apart, out);
}

// Linear R,G,B to the metric's XYB, shifted and scaled into about 0..1;
// without kWithX or kWithB, that channel is left alone, and B's cube root
// saved.
template <bool kWithX, bool kWithB>
VORLUX_ROW_LOOP void toXybRow(const float* const rgb[3], int width, float cbrtBias,
                              float* __restrict xo, float* __restrict yo, float* __restrict bo) {
  const float* __restrict r = rgb[0];
  const float* __restrict g = rgb[1];
  const float* __restrict b = rgb[2];
  VORLUX_SEPARATE_ARRAYS
  for (int x = 0; x < width; ++x) {
    float l = kOpsin[0] * r[x] + kOpsin[1] * g[x] + kOpsin[2] * b[x] + kOpsinBias;
    float m = kOpsin[3] * r[x] + kOpsin[4] * g[x] + kOpsin[5] * b[x] + kOpsinBias;
    l = cubeRoot(atLeast(l, kOpsinBias)) - cbrtBias;
    m = cubeRoot(atLeast(m, kOpsinBias)) - cbrtBias;
    const float py = 0.5f * (l + m);
    if constexpr (kWithX) xo[x] = (0.5f * (l - m)) * 14.0f + 0.42f;
    yo[x] = py + 0.01f;
    if constexpr (kWithB) {
      float s = kOpsin[6] * r[x] + kOpsin[7] * g[x] + kOpsin[8] * b[x] + kOpsinBias;
      s = cubeRoot(atLeast(s, kOpsinBias)) - cbrtBias;
      bo[x] = (s - py) + 0.55f;
    }
  }
}

// The channels `layout` measures, of XYB from linear R,G,B.
VORLUX_ROW_LOOP void toXyb(const Layout& layout, const float* const rgb[3], int width,
                           float cbrtBias, float* xo, float* yo, float* bo) {
  const bool withX = layout.first[0] >= 0, withB = layout.first[2] >= 0;
  if (withX && withB)
    toXybRow<true, true>(rgb, width, cbrtBias, xo, yo, bo);
  else if (withX)
    toXybRow<true, false>(rgb, width, cbrtBias, xo, yo, bo);
  else if (withB)
    toXybRow<false, true>(rgb, width, cbrtBias, xo, yo, bo);
  else
    toXybRow<false, false>(rgb, width, cbrtBias, xo, yo, bo);
}

// The SSIM error of one channel (without the mean's weighting of darks),
// from the blurred squares apart.
VORLUX_ROW_LOOP void ssimMap(const float* __restrict mu1, const float* __restrict mu2,
                             const float* __restrict s11, const float* __restrict s22,
                             const float* __restrict s12, int width, float* __restrict ssim) {
  VORLUX_SEPARATE_ARRAYS
  for (int x = 0; x < width; ++x) {
    const float diff = mu1[x] - mu2[x];
    const float mean = 1.0f - diff * diff;
    const float structure = 2.0f * (s12[x] - mu1[x] * mu2[x]) + kC2;
    const float spread = (s11[x] - mu1[x] * mu1[x]) + (s22[x] - mu2[x] * mu2[x]) + kC2;
    ssim[x] = atLeast(1.0f - mean * structure / spread, 0.0f);
  }
}

// The same from the blurred sum of both squares. Worked out as
// (spread - mean * structure) / spread, where spread - structure is the
// squares less twice the product less diff^2: identical pictures then give
// exactly 0, whatever the rounding of the blurred planes.
VORLUX_ROW_LOOP void ssimMapSummed(const float* __restrict mu1, const float* __restrict mu2,
                                   const float* __restrict squares, const float* __restrict s12,
                                   int width, float* __restrict ssim) {
  VORLUX_SEPARATE_ARRAYS
  for (int x = 0; x < width; ++x) {
    const float diff = mu1[x] - mu2[x];
    const float diff2 = diff * diff;
    const float structure = 2.0f * (s12[x] - mu1[x] * mu2[x]) + kC2;
    const float spread = (squares[x] - (mu1[x] * mu1[x] + mu2[x] * mu2[x])) + kC2;
    const float excess = (squares[x] - 2.0f * s12[x]) - diff2;
    ssim[x] = atLeast((excess + diff2 * structure) / spread, 0.0f);
  }
}

// What the two edge maps of one channel are made of: above 0, the
// compressed picture has an edge where the source is smooth (ringing,
// blocks, banding), the artefact map; below, the source's edge is gone, the
// detail-loss map.
VORLUX_ROW_LOOP void edgeRatio(const float* __restrict mu1, const float* __restrict mu2,
                               const float* __restrict x1, const float* __restrict x2, int width,
                               float* __restrict edges) {
  VORLUX_SEPARATE_ARRAYS
  for (int x = 0; x < width; ++x)
    edges[x] = (1.0f + magnitude(x2[x] - mu2[x])) / (1.0f + magnitude(x1[x] - mu1[x])) - 1.0f;
}

// Sums of a block of maps kept in sixteen float lanes, then added in double:
// the lanes keep the loop vectorised, and none of them sums more than
// a few hundred values, which keeps the rounding small.
constexpr int kSums = 16;

// Adds a map's part above 0 (kSign 1) or below (kSign -1), as its size to
// the power kPower (1 or 4), to the sums.
template <int kSign, int kPower>
VORLUX_ROW_LOOP void addPart(const float* __restrict v, int count, float* __restrict lanes) {
  const auto part = [](float m) {
    const float p = atLeast(float(kSign) * m, 0.0f);
    return kPower == 1 ? p : (p * p) * (p * p);
  };
  int x = 0;
  for (; x + kSums <= count; x += kSums)
    for (int j = 0; j < kSums; ++j) lanes[j] += part(v[x + j]);
  for (; x < count; ++x) lanes[x % kSums] += part(v[x]);
}

VORLUX_ROW_LOOP double laneTotal(const float* lanes) {
  double total = 0;
  for (int j = 0; j < kSums; ++j) total += double(lanes[j]);
  return total;
}

// Channel ch's maps over `count` pixels, each summed plain and to the 4th
// power where weighed into its six of `sums` (ChunkSums' order): its blurred
// planes from `planes`, `stride` floats apart, in `layout`'s order; x1 and
// x2 its values in the two pictures; `map` scratch for one map.
VORLUX_ROW_LOOP void addChannelMaps(const Layout& layout, const bool weighted[6], int ch,
                                    const float* planes, size_t stride, const float* x1,
                                    const float* x2, int count, float* map, float (*sums)[kSums]) {
  const auto plane = [&](int p) { return planes + size_t(layout.first[ch] + p) * stride; };
  if (layout.ssim[ch]) {
    if (layout.sumSquares)
      ssimMapSummed(plane(kMean1), plane(kMean2), plane(kSquare1), plane(kCross), count, map);
    else
      ssimMap(plane(kMean1), plane(kMean2), plane(kSquare1), plane(kSquare2), plane(kCross), count,
              map);
    if (weighted[0]) addPart<1, 1>(map, count, sums[0]);
    if (weighted[1]) addPart<1, 4>(map, count, sums[1]);
  }
  if (layout.edges[ch]) {
    edgeRatio(plane(kMean1), plane(kMean2), x1, x2, count, map);
    if (weighted[2]) addPart<1, 1>(map, count, sums[2]);
    if (weighted[3]) addPart<1, 4>(map, count, sums[3]);
    if (weighted[4]) addPart<-1, 1>(map, count, sums[4]);
    if (weighted[5]) addPart<-1, 4>(map, count, sums[5]);
  }
}

// a * b + c rounded once, as the blur's recursions need it: the scores
// follow their rounding.
template <InstructionSet kIsa>
VORLUX_ROW_LOOP float mulAdd(float a, float b, float c) {
  if constexpr (kIsa != InstructionSet::Portable)
    return __builtin_fmaf(a, b, c);
  else
    return fusedMultiplyAdd(a, b, c);
}

// One step of the blur down the columns [0, count) of a plane's row: the
// recursions' states in y1 and y2 (three of each, `stride` apart).
template <InstructionSet kIsa>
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
    const float a = mulAdd<kIsa>(n0, s, mulAdd<kIsa>(d0, a1[i], -a2[i]));
    const float b = mulAdd<kIsa>(n1, s, mulAdd<kIsa>(d1, b1[i], -b2[i]));
    const float c = mulAdd<kIsa>(n2, s, mulAdd<kIsa>(d2, c1[i], -c2[i]));
    a2[i] = a1[i], b2[i] = b1[i], c2[i] = c1[i];
    a1[i] = a, b1[i] = b, c1[i] = c;
    out[i] = a + (b + c);
  }
}

}  // namespace vorlux::ssimulacra2
