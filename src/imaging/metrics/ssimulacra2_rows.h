#pragma once
#include <cstdint>
#include <stop_token>
#include <vector>

#include "imaging/pixel_rows.h"

namespace vorlux {
class ImagingContext;
}

namespace vorlux::ssimulacra2 {

// One scale of the comparison: linear R,G,B of both pictures, either read from
// the 8-bit pictures (as they are, or as their 2x2 means) or from planes the
// scale above stored.
struct Scale {
  int width = 0;
  int height = 0;
  PixelRows bytes[2];
  int byteWidth = 0;  // size of the 8-bit pictures
  int byteHeight = 0;
  bool halved = false;                  // the 2x2 means of the 8-bit pictures
  const float* linearOfByte = nullptr;  // 256 entries: sRGB byte to linear light
  const float* planes[2][3] = {};       // stored R,G,B, rows `width` floats apart
  // Per channel, in ChunkSums' order: whether the score weighs that sum. The
  // maps behind sums it does not weigh are not made, and the sums stay zero.
  bool weighted[3][6] = {};
  // Blur the two pictures' squares as one plane, their sum, instead of two.
  // The score follows the rounding of the blurred planes closely at the
  // coarse scales, where the pictures are nearly equal and the weights
  // heavy, so only the two largest scales do.
  bool sumSquares = false;
  // Whose threads measure it, with the widest instruction set its loops use.
  const ImagingContext* context = nullptr;
  bool stored() const { return planes[0][0] != nullptr; }
};

// Per channel (X, Y, B): a chunk of rows' sums of the SSIM error, the
// artefact map and the detail-loss map, each plain and to the 4th power.
struct ChunkSums {
  double v[3][6];
};

// How many chunks of rows a scale `height` rows high is summed in.
int chunkCount(int height);

// The next scale's linear R,G,B planes of both pictures, `width` floats a
// row: the 2x2 means of a scale's (edges repeated), in the order the
// metric's reference sums them.
struct NextScale {
  float* planes[2][3] = {};
  int width = 0;
  int height = 0;
  // The scale below it, made from its rows as they are made, unless null.
  // Only a scale measured in strips (not blurred along by the recursions)
  // makes it.
  const NextScale* below = nullptr;
};

// A stored scale in two: the channels to blur along with the finite
// kernel, in strips, as the two largest scales are blurred (those whose maps count
// only as 4-norms, which follow the largest errors, not the blur's
// rounding), and those to blur with the recursions, each with only its own
// channels weighed. Measuring both and adding their sums measures the
// scale.
struct SplitScale {
  Scale kernel, recursions;
  bool anyKernel = false, anyRecursions = false;
};
SplitScale splitByBlur(const Scale& scale);

// to[b] += from[b] for each chunk.
void addChunks(const std::vector<ChunkSums>& from, ChunkSums* to);

// Measures every row of `scale` with the metric's recursions, in the
// reference's order of operations, in tiles on up to `threads` threads,
// writing sums[b] for each chunk; the sums do not depend on the thread
// count. Unless `next` is null, also fills its planes from `scale`. False
// when `stop` ended it. Throws std::bad_alloc.
bool measureInTiles(const Scale& scale, int threads, const std::stop_token& stop, ChunkSums* sums,
                    const NextScale* next = nullptr);

}  // namespace vorlux::ssimulacra2
