#include "decoder_support.h"

#include <utility>

#include "imaging/limits.h"

namespace vorlux {

Status allocatePicture(int64_t width, int64_t height, DecodedPicture& out) {
  if (width <= 0 || height <= 0) return Status::Damaged;
  if (!withinLimits(width, height)) return Status::TooLarge;
  return Bitmap::create(int(width), int(height), out.bitmap);
}

DecodedPicture refusedPicture(Status status) {
  DecodedPicture picture;
  picture.status = status;
  return picture;
}

DecodedPicture unsupportedPicture(std::string kind) {
  DecodedPicture picture = refusedPicture(Status::Unsupported);
  picture.unsupportedKind = std::move(kind);
  return picture;
}

}  // namespace vorlux
