#pragma once
// How a scale's work is shared between threads and summed back in an order
// that does not depend on them.
#include "imaging/imaging_context.h"
#include "ssimulacra2_rows.h"

namespace vorlux::ssimulacra2 {

// Runs part(0) .. part(parts - 1) on `scale`'s threads and returns when
// all have ended. The parts take their work from shared counters, so when
// fewer threads run them, the first ones to run do it all.
template <typename Part>
void runParts(const Scale& scale, int parts, const Part& part) {
  scale.context->runTasks(unsigned(parts), [&part](unsigned i) { part(int(i)); });
}

// Each of `chunks` chunks' sums: the 18 sums partsOf(chunk, part) points to,
// added over `parts` parts in their order, whatever thread measured them.
template <typename PartSums>
void addParts(int chunks, int parts, const PartSums& partsOf, ChunkSums* sums) {
  for (int c = 0; c < chunks; ++c) {
    double total[18] = {};
    for (int part = 0; part < parts; ++part) {
      const double* sum = partsOf(c, part);
      for (int m = 0; m < 18; ++m) total[m] += sum[m];
    }
    for (int ch = 0; ch < 3; ++ch)
      for (int m = 0; m < 6; ++m) sums[c].v[ch][m] = total[6 * ch + m];
  }
}

}  // namespace vorlux::ssimulacra2
