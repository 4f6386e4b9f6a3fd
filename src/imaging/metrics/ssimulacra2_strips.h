#pragma once
#include <stop_token>

#include "ssimulacra2_rows.h"

namespace vorlux::ssimulacra2 {

// Whether the full scale is measured in strips of columns (the metric's
// blur has the kernel the strips are written for).
bool fullScaleInStrips();

// Measures the full scale of `level` (the 8-bit pictures as they are) as
// measureLevel does, in strips of columns on up to `threads` threads: the
// blur is the finite kernel the reference's recursions compute, so no strip
// waits for another. Its rounding is not the recursions', which moves scores
// by a few thousandths at this scale. Throws std::bad_alloc.
bool measureFullScale(const Level& level, int threads, const std::stop_token& stop, BandSums* sums);

}  // namespace vorlux::ssimulacra2
