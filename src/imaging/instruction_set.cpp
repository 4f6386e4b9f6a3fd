/*
 * Finds the widest instruction set the processor supports, then lets VORLUX_SIMD narrow that
 * choice but not widen it.
 */
#include "instruction_set.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorlux {
namespace {

InstructionSet processorsWidest() {
#if defined(__x86_64__) || defined(__i386__)
  // A plain run-time test: an ifunc resolver would run before the
  // sanitizers' runtimes are ready.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    return InstructionSet::Portable;
  // The Avx512 builds are compiled for all four extensions, so a processor lacking one of them
  // gets Avx2.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
    return InstructionSet::Avx512;
  return InstructionSet::Avx2;
#else
  return InstructionSet::Portable;
#endif
}

}  // namespace

const char* nameOf(InstructionSet set) {
  return set == InstructionSet::Avx512 ? "avx512"
         : set == InstructionSet::Avx2 ? "avx2"
                                       : "portable";
}

InstructionSet widestInstructionSet() {
  const InstructionSet widest = processorsWidest();
  const char* cap = std::getenv("VORLUX_SIMD");
  if (cap == nullptr) return widest;
  // std::min relies on the enum's order: "avx512" on an Avx2 processor still gives Avx2, while
  // "portable" gives Portable. A name that matches none leaves the widest set.
  for (InstructionSet set :
       {InstructionSet::Portable, InstructionSet::Avx2, InstructionSet::Avx512})
    if (std::strcmp(cap, nameOf(set)) == 0) return std::min(widest, set);
  return widest;
}

}  // namespace vorlux
