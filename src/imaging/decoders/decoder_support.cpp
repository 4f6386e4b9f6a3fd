/*
 * Shared size check and failure results for the decoders.
 */
#include "decoder_support.h"

#include <utility>

#include "imaging/limits.h"

namespace vorlux {

Status allocatePicture(int64_t width, int64_t height, DecodedPicture& out) {
  if (width <= 0 || height <= 0) return Status::Damaged;
  // Must precede the casts to int below, which could turn an oversized 64-bit side into a small,
  // plausible one.
  if (!withinLimits(width, height)) return Status::TooLarge;
  return Bitmap::create(int(width), int(height), out.bitmap);
}

Result<DecodedPicture> refusedPicture(Status status) {
  return Result<DecodedPicture>::failed(status);
}

Result<DecodedPicture> unsupportedPicture(std::string kind) {
  return Result<DecodedPicture>::failed(Status::Unsupported, std::move(kind));
}

}  // namespace vorlux
