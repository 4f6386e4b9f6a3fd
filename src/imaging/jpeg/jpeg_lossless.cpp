/*
 * Rewrites a JPEG from its coefficients, with no trip through pixels. The read either fills the
 * coefficient store, whose geometry, quantiser steps and colour profile then go to the search for
 * the smallest file, or reports another layout, and then `out` keeps what the read put there and
 * the search is skipped.
 */
#include "jpeg_lossless.h"

#include "imaging/core_boundary.h"
#include "imaging/imaging_context.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/jpeg/smallest_file.h"
#include "imaging/jpeg/source_coefficients.h"

namespace vorlux {

Result<LosslessRewrite> optimiseJpegLosslessly(const ImagingContext& context,
                                               std::span<const uint8_t> source,
                                               std::vector<uint8_t>& out) {
  Result<LosslessRewrite> result = atCoreBoundary([&]() -> Result<LosslessRewrite> {
    Result<LosslessRewrite> made;
    LosslessRewrite& rewrite = made.value;
    jpeg::SourceCoefficients coefficients;
    const jpeg::CoefficientRead read = jpeg::readSourceCoefficients(source, coefficients, out);
    if (read.status != Status::Ok) {
      // Only an Unsupported source gets a message, which costs a second walk over its markers.
      return Result<LosslessRewrite>::failed(
          read.status, read.status == Status::Unsupported ? unsupportedJpegKind(source) : "");
    }
    rewrite.otherLayout = read.otherLayout;
    if (!read.otherLayout) {
      const jpeg::FrameDescription frame{.geometry = &coefficients.geometry,
                                         .lumaSteps = coefficients.lumaSteps,
                                         .chromaSteps = coefficients.chromaSteps,
                                         .iccProfile = coefficients.iccProfile};
      if (Status s = jpeg::writeSmallestFile(context, coefficients.store, frame, out,
                                             &rewrite.progressive);
          s != Status::Ok)
        return Result<LosslessRewrite>::failed(s);
    }
    return made;
  });
  // Placed after the boundary, this one line covers a failed read and a failed write alike.
  if (!result.ok()) out.clear();
  return result;
}

}  // namespace vorlux
