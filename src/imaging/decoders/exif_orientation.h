#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/bitmap.h"
#include "imaging/status.h"

namespace vorlux {

// The orientation tag (1..8) of an APP1 "Exif" payload; 1 when it has none
// or the payload is malformed.
int exifOrientation(const uint8_t* data, size_t size);
// The same of the TIFF structure inside it (what follows "Exif\0\0"): the
// first orientation entry of the first directory stored as an unsigned
// integer, whatever its count; its first value.
int tiffOrientation(std::span<const uint8_t> tiff);
// Sets every value of every orientation entry tiffOrientation would read to
// 1: a picture turned upright must not be turned again by its metadata.
void resetTiffOrientation(std::span<uint8_t> tiff);

// Writes `source` turned as orientation `orientation` asks into `target`
// (reshaped; 5..8 swap width and height). `target` must not be `source`.
Status applyOrientation(const Bitmap& source, int orientation, Bitmap& target);

}  // namespace vorlux
