/*
 * Turns a bitmap into a JPEG and back into pixels, and on request measures how far they moved. The
 * overload taking settings wraps encodeJpeg in a step and passes it to the other, which runs
 * encode, decode and measurement in that order. Each step writes straight into the result, so a
 * later failure leaves the earlier output in place.
 */
#include "recompression.h"

#include <string>
#include <utility>

#include "core_boundary.h"
#include "imaging/decoders/picture_decoder.h"

namespace vorlux {

Result<Recompressed> recompress(ImagingContext& context, const Bitmap& source,
                                const JpegEncodeStep& encode, bool measure, std::stop_token stop) {
  Result<Recompressed> result;
  Recompressed& made = result.value;
  Result<void> done = atCoreBoundary([&]() -> Result<void> {
    // A failing step may already have put pixels in `decoded`; they are dropped so that a null
    // bitmap still tells callers which stage failed.
    if (Result<void> encoded = encode(made.jpeg, &made.decoded); !encoded.ok()) {
      made.decoded.reset();
      return encoded;
    }
    if (stop.stop_requested()) return Status::Cancelled;
    if (made.decoded.isNull()) {
      context.releaseEncoderMemory();
      if (Result<void> decoded = decodeJpegInto(made.jpeg, made.decoded); !decoded.ok()) {
        made.decoded.reset();
        return decoded;
      }
    }
    if (!measure) return Status::Ok;
    Result<QualityMetrics> quality = measureQuality(context, source, made.decoded, stop);
    if (!quality.ok()) return Result<void>::failed(quality.status, std::move(quality.message));
    made.quality = quality.value;
    return Status::Ok;
  });
  // Only status and message are copied over, since the lambda filled `result.value` by reference.
  result.status = done.status;
  result.message = std::move(done.message);
  return result;
}

Result<Recompressed> recompress(ImagingContext& context, const Bitmap& source,
                                const JpegSettings& settings,
                                std::span<const uint8_t> colourProfile, bool measure,
                                std::stop_token stop) {
  const JpegEncodeStep encode = [&](std::vector<uint8_t>& out, Bitmap* decoded) {
    return encodeJpeg(context, source, settings, out, colourProfile, decoded, stop);
  };
  return recompress(context, source, encode, measure, stop);
}

}  // namespace vorlux
