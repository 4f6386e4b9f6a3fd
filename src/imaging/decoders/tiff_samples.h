#pragma once
#include <tiffio.h>

#include "imaging/decoders/picture_decoder.h"

namespace vorlux {

// Layouts libtiff's RGBA interface gets wrong or refuses: 16-bit grey with
// alpha (it drops the alpha), 16-bit CMYK (refused), signed samples (read as
// unsigned), CIELab (converted to sRGB without adapting its white point) and
// grey or RGB samples of depths it has no routine for (2-bit RGB, 12-bit).
bool needsOwnSamplePath(TIFF* tif);

// Decodes such a picture of width x height (within the limits) into `out`,
// turned as orientation `orientation` (1..8) asks: samples rounded to 8 bits
// as libtiff rounds 16-bit colour, then composed exactly as its 8-bit
// pictures are.
Status decodeTiffSamples(TIFF* tif, uint32_t width, uint32_t height, int orientation,
                         DecodedPicture& out);

}  // namespace vorlux
