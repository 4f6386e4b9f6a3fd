#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "bitmap.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/metrics/quality_metrics.h"
#include "imaging_context.h"
#include "result.h"

namespace vorlux {

// A picture compressed again: the new file, the pixels it decodes to (what
// the preview shows) and, when asked for, how close they stay to the source.
struct Recompressed {
  std::vector<uint8_t> jpeg;
  Bitmap decoded;
  std::optional<QualityMetrics> quality;
};

// Writes the new file into `out`. It may also fill `decoded` with the pixels
// the file decodes to (see encodeJpeg), which spares decoding the file;
// else it leaves `decoded` null.
using JpegEncodeStep = std::function<Result<void>(std::vector<uint8_t>& out, Bitmap* decoded)>;

// Encodes `source` with `encode`, decodes the new file and, with `measure`,
// compares it with `source`. When `encode` leaves the pixels to it, the file
// itself is decoded after `context`'s kept encoder memory is let go (a
// progressive decode holds every coefficient at once). Cancelled once `stop` is
// requested. On failure `value` keeps what the steps before made: no
// `decoded` means the encode or the decode failed.
Result<Recompressed> recompress(ImagingContext& context, const Bitmap& source,
                                const JpegEncodeStep& encode, bool measure,
                                std::stop_token stop = {});

// The same with encodeJpeg at `settings`, carrying `colourProfile`.
Result<Recompressed> recompress(ImagingContext& context, const Bitmap& source,
                                const JpegSettings& settings,
                                std::span<const uint8_t> colourProfile, bool measure,
                                std::stop_token stop = {});

}  // namespace vorlux
