#pragma once
#include <new>

#include "status.h"

namespace vorlux {

// Runs `op` (returning a Status), turning an exhausted heap into OutOfMemory:
// the boundary of every core function, so nothing throws to the caller.
template <typename Op>
Status refuseOutOfMemory(Op op) {
  try {
    return op();
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  }
}

}  // namespace vorlux
