#pragma once
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include "result.h"
#include "status.h"

namespace vorlux {

template <typename R>
inline constexpr bool kIsResult = false;
template <typename T>
inline constexpr bool kIsResult<Result<T>> = true;

// Every entry point of the core hands back a Result: MappedFile::open,
// loadPictureFile, readPictureFileInfo, decodePicture, readPictureInfo,
// decodeJpegInto, resample, encodeJpeg, measureQuality, measureSsimulacra2,
// saveJpegFile, writeFileAtomically, writeBmpFile, optimiseJpegLosslessly and
// recompress.
// Each runs its body `op` here, so that nothing it throws reaches the caller:
// an exhausted heap becomes OutOfMemory, any other exception Failed with its
// text as the message, and anything else thrown Failed. Below the entry
// points nothing catches to convert; an exception travels up to here.
template <typename Op>
auto atCoreBoundary(Op&& op) noexcept -> std::invoke_result_t<Op> {
  using R = std::invoke_result_t<Op>;
  static_assert(kIsResult<R>, "an entry point of the core returns a Result");
  const auto failed = [](Status status, const char* what) noexcept -> R {
    R result;
    result.status = status;
    try {
      result.message = what;
    } catch (const std::bad_alloc&) {
      // the status says enough
    }
    return result;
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
