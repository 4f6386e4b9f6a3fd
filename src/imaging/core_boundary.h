#pragma once
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include "result.h"
#include "status.h"

namespace vorlux {

// Runs `op`, the body of one of the core's entry points (load, resample,
// encode, measure, save, recompress), so that nothing it throws reaches the
// caller: an exhausted heap becomes OutOfMemory, any other exception Failed
// with its text, and anything else thrown Failed. `op` returns a Status or a Result; so does this.
// Nothing below an entry point catches to convert.
template <typename Op>
auto atCoreBoundary(Op&& op) noexcept -> std::invoke_result_t<Op> {
  using R = std::invoke_result_t<Op>;
  const auto failed = [](Status status, const char* what) noexcept -> R {
    if constexpr (std::is_same_v<R, Status>) {
      return status;
    } else {
      R result;
      result.status = status;
      try {
        result.message = what;
      } catch (const std::bad_alloc&) {
        // the status says enough
      }
      return result;
    }
  };
  try {
    return op();
  } catch (const std::bad_alloc&) {
    return failed(Status::OutOfMemory, "");
  } catch (const std::exception& e) {
    return failed(Status::Failed, e.what());
  } catch (...) {
    return failed(Status::Failed, "");
  }
}

}  // namespace vorlux
