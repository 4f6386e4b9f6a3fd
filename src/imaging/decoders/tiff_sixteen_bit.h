#pragma once
#include <tiffio.h>

#include "imaging/decoders/picture_decoder.h"

namespace vorlux {

// 16-bit pictures libtiff's RGBA interface gets wrong: grey with alpha (it
// drops the alpha) and CMYK (it refuses them).
bool needsOwnSixteenBitPath(TIFF* tif);

// Decodes such a picture of width x height (within the limits) into `out`:
// samples rounded to 8 bits as libtiff rounds 16-bit colour, then composed
// exactly as its 8-bit pictures are.
Status decodeSixteenBitTiff(TIFF* tif, uint32_t width, uint32_t height, DecodedPicture& out);

}  // namespace vorlux
