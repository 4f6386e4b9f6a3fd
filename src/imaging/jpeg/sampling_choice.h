#pragma once
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/jpeg/mcu_row_sampler.h"

namespace vorlux {
class ImagingContext;

// The chroma sampling for `pixels` at the chroma factor, from the chroma
// detail of each 16x16 block beside the chroma table's fine steps: 4:2:0
// while the picture's peaks are small, else 4:4:0, or 4:4:4 where detail
// runs through most blocks. One pass over the pixels; the answer depends on
// them and the factor alone.
Subsampling chooseSubsampling(const ImagingContext& context, const PixelRows& pixels,
                              int chrominanceFactor);

}  // namespace vorlux
