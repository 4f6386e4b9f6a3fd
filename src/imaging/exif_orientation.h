#pragma once
#include <cstddef>
#include <cstdint>

#include "bitmap.h"
#include "status.h"

namespace vorlux {

// The orientation tag (1..8) of an APP1 "Exif" payload; 1 when it has none
// or the payload is malformed.
int exifOrientation(const uint8_t* data, size_t size);

// Writes `source` turned as orientation `orientation` asks into `target`
// (reshaped; 5..8 swap width and height). `target` must not be `source`.
Status applyOrientation(const Bitmap& source, int orientation, Bitmap& target);

}  // namespace vorlux
