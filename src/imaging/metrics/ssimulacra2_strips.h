#pragma once
#include <stop_token>

#include "ssimulacra2_rows.h"

namespace vorlux::ssimulacra2 {

// Measures `scale` as measureInTiles does, but in strips of columns on up
// to `threads` threads: the blur along is the finite kernel the reference's
// recursions compute, so no strip waits for another, and the blur down the
// recursions, which go on down each strip. Along, the kernel lacks the
// recursions' rounding: at the two largest scales that moves scores of
// nearly equal pictures near 90 by up to 0.07. Unless `next` is null, also
// fills its planes from `scale`. Throws std::bad_alloc.
bool measureInStrips(const Scale& scale, int threads, const std::stop_token& stop, ChunkSums* sums,
                     const NextScale* next);

// Measures the full scale `full` and `half`, its 2x2 means, as
// measureInStrips measures each, reading the 8-bit pictures once: each
// strip of `half` is made from the linear rows of the two strips of `full`
// above it. Unless `next` is null, also fills its planes from `half`.
bool measureTwoScalesInStrips(const Scale& full, const Scale& half, int threads,
                              const std::stop_token& stop, ChunkSums* fullSums, ChunkSums* halfSums,
                              const NextScale* next);

}  // namespace vorlux::ssimulacra2
