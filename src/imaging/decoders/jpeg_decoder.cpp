#include "imaging/picture_decoder.h"
namespace vorlux {
Status decodeJpegInto(std::span<const uint8_t>, BitmapBlock&, int*) { return Status::Unsupported; }
}  // namespace vorlux
