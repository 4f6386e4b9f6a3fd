#include "jpeg_lossless.h"

#include "imaging/core_boundary.h"
#include "imaging/imaging_context.h"
#include "imaging/jpeg/smallest_file.h"
#include "imaging/jpeg/source_coefficients.h"

namespace vorlux {

Status optimiseJpegLosslessly(std::span<const uint8_t> source, std::vector<uint8_t>& out,
                              LosslessRewrite* how) {
  const Status status = atCoreBoundary([&] {
    LosslessRewrite rewrite;
    jpeg::SourceCoefficients coefficients;
    const jpeg::CoefficientRead read = jpeg::readSourceCoefficients(source, coefficients, out);
    if (read.status != Status::Ok) return read.status;
    rewrite.otherLayout = read.otherLayout;
    if (!read.otherLayout) {
      const jpeg::FrameDescription frame{&coefficients.geometry, coefficients.lumaSteps,
                                         coefficients.chromaSteps, coefficients.iccProfile};
      const ImagingContext context;
      if (Status s = jpeg::writeSmallestFile(context, coefficients.store, frame, out,
                                             &rewrite.progressive);
          s != Status::Ok)
        return s;
    }
    if (how) *how = rewrite;
    return Status::Ok;
  });
  if (status != Status::Ok) out.clear();
  return status;
}

}  // namespace vorlux
