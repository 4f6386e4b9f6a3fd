#pragma once
#include <stop_token>

#include "ssimulacra2_rows.h"

namespace vorlux::ssimulacra2 {

// Measures `scale` as measureInTiles does, but in strips of columns on up
// to `threads` threads: the blur is the finite kernel the reference's
// recursions compute, so no strip waits for another. Its rounding is not
// the recursions': at the two largest scales that moves scores by a few
// hundredths on the reference pairs, and by up to 0.25 on nearly equal
// pictures near 90. Unless `next` is null, also fills its planes from
// `scale`. Throws std::bad_alloc.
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
