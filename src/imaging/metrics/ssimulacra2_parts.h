#pragma once
// How a scale's work is shared between threads and summed back in an order
// that does not depend on them.
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "ssimulacra2_rows.h"

namespace vorlux::ssimulacra2 {

// Runs part(0) on this thread and part(1) .. part(parts - 1) on threads of
// their own, and returns when all have ended. A thread that cannot be
// started is left out: the parts take their work from shared counters, so
// the ones running do it all.
template <typename Part>
void runParts(int parts, const Part& part) {
  std::vector<std::jthread> helpers;
  try {
    for (int i = 1; i < parts; ++i) helpers.emplace_back([&part, i] { part(i); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  part(0);
}  // joins

// Each of `chunks` bands' sums: the 18 sums partsOf(chunk, part) points to,
// added over `parts` parts in their order, whatever thread measured them.
template <typename PartSums>
void addParts(int chunks, int parts, const PartSums& partsOf, BandSums* sums) {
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
