#pragma once
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/jpeg/mcu_row_sampler.h"

namespace vorlux {
class ImagingContext;

// The chroma sampling for `pixels` at the chroma factor: each direction is
// halved where the chroma detail that halving drops is small beside what the
// chroma table's fine steps drop anyway. One pass over the pixels; the answer
// depends on them and the factor alone.
Subsampling chooseSubsampling(const ImagingContext& context, const PixelRows& pixels,
                              int chrominanceFactor);

}  // namespace vorlux
