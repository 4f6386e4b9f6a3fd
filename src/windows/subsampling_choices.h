#pragma once
#include <array>

#include "imaging/jpeg/jpeg_encoder.h"

namespace vorlux {

// The subsampling modes in the order of the settings frame's options.
inline constexpr std::array kSubsamplingChoices = {
    vorlux::Subsampling::Full, vorlux::Subsampling::Horizontal, vorlux::Subsampling::Both,
    vorlux::Subsampling::Vertical};

}  // namespace vorlux
