#include "jpeg_coefficients.h"

#include <new>

#include "imaging/jpeg/source_coefficients.h"

namespace vorlux {

namespace {

// The finest luma factor from which the coefficient path paid; above every
// factor there is, as none did.
constexpr int kCoefficientPathFromFactor = 256;

}  // namespace

bool coefficientPathPays(const JpegSettings& settings) {
  return settings.luminanceFactor >= kCoefficientPathFromFactor;
}

JpegCoefficients readJpegCoefficients(std::span<const uint8_t> jpeg,
                                      std::optional<Subsampling> sampling) {
  try {
    int h = 0, v = 0;
    if (sampling) {
      h = *sampling == Subsampling::Horizontal || *sampling == Subsampling::Both ? 2 : 1;
      v = *sampling == Subsampling::Vertical || *sampling == Subsampling::Both ? 2 : 1;
    }
    auto coefficients = std::make_shared<jpeg::SourceCoefficients>();
    const jpeg::CoefficientRead read =
        jpeg::readSourceCoefficients(jpeg, *coefficients, nullptr, h, v);
    if (read.status != Status::Ok || read.otherLayout || coefficients->orientation != 1 ||
        coefficients->geometry.components != 3)
      return nullptr;
    coefficients->iccProfile = {};  // the picture keeps its own
    return coefficients;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace vorlux
