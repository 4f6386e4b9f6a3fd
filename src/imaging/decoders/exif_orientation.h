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

// Whether orientation `orientation` swaps width and height (5..8).
inline bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Writes rows [first, first + count) of a width x height picture, `rows`
// pointing at the first of them, `stride` bytes apart, where orientation
// `orientation` puts them in `target`, which already has the turned size. A
// picture can so be turned a chunk of rows at a time as it is decoded.
void placeOrientedRows(const uint8_t* rows, int64_t stride, int first, int count, int width,
                       int height, int orientation, Bitmap& target);
// The rows a decoder that turns a picture holds at a time before it places
// them: next to nothing beside the picture.
constexpr int kTurnedChunkRows = 64;

}  // namespace vorlux
