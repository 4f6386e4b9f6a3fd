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
  result.status = atCoreBoundary([&] {
    if (Status s = encode(made.jpeg, &made.decoded); s != Status::Ok) {
      made.decoded.reset();
      return s;
    }
    if (stop.stop_requested()) return Status::Cancelled;
    if (made.decoded.isNull()) {
      context.releaseEncoderMemory();
      if (Status s = decodeJpegInto(made.jpeg, made.decoded); s != Status::Ok) {
        made.decoded.reset();
        return s;
      }
    }
    if (!measure) return Status::Ok;
    Result<QualityMetrics> quality = measureQuality(context, source, made.decoded, stop);
    if (!quality.ok()) {
      result.message = std::move(quality.message);
      return quality.status;
    }
    made.quality = quality.value;
    return Status::Ok;
  });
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
