#pragma once
#include <span>

#include "imaging/decoders/picture_decoder.h"

namespace vorlux {

// Decodes with Qt's reader for `format` (e.g. "bmp") a picture whose size
// the caller has read from its header: the size is checked against the limits
// before Qt allocates anything, and transparency is composed over white.
Result<DecodedPicture> decodeWithQt(std::span<const uint8_t> data, const char* format,
                                    int64_t width, int64_t height, int sourceBitsPerPixel);

}  // namespace vorlux
