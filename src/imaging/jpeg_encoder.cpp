#include "jpeg_encoder.h"
namespace vorlux {
int quantScalePercent(int factor) { return 4 * factor; }
Status encodeJpeg(const BitmapBlock&, const JpegSettings&, std::vector<uint8_t>&) { return Status::Unsupported; }
Status saveJpegFile(const BitmapBlock&, const JpegSettings&, const QString&) { return Status::Unsupported; }
}  // namespace vorlux
