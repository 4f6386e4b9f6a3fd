/*
 * Turns a bitmap and user settings into a JPEG in memory or in a file. Settings are checked first,
 * then translated into quantisation tables and sampling factors for an encoder leased from the
 * context. The caller's output buffer is lent to the encoder and swapped back, so its capacity
 * serves again. The other entry points, one with a context of its own and one that saves to a
 * path, both run through the encode that takes a context.
 */
#include "jpeg_encoder.h"

#include <algorithm>
#include <utility>

#include "imaging/core_boundary.h"
#include "imaging/jpeg/encoder_pool.h"
#include "imaging/jpeg/quantisation_tables.h"

namespace vorlux {
namespace {

// A factor 0..255 with quarters 0..3, at least a quarter in all.
bool validFactor(int factor, int quarters) {
  // Factor 0 with 0 quarters would scale the tables by 0 percent, so it is refused.
  return factor >= 0 && factor <= 255 && quarters >= 0 && quarters <= 3 && factor + quarters > 0;
}

// The chrominance values must be in range even for a grayscale encode.
bool validSettings(const JpegSettings& s) {
  const auto mode = static_cast<int32_t>(s.subsampling);
  return validFactor(s.luminanceFactor, s.luminanceQuarters) &&
         validFactor(s.chrominanceFactor, s.chrominanceQuarters) && mode >= 0 && mode <= 3;
}

}  // namespace

// Factor 25 gives 100 percent, the tables unscaled; 25 with 3 quarters gives 103.
int tablePercent(int factor, int quarters) { return 4 * factor + quarters; }

Result<void> encodeJpeg(ImagingContext& context, const Bitmap& bitmap, const JpegSettings& settings,
                        std::vector<uint8_t>& out, std::span<const uint8_t> colourProfile,
                        Bitmap* decoded, std::stop_token stop) {
  // Whatever fails, the caller gets no half-made pixels.
  const auto failed = [&](Result<void> r) {
    if (decoded) decoded->reset();
    return r;
  };
  if (bitmap.isNull()) return failed(Status::NoPicture);
  if (!validSettings(settings)) return failed(Status::BadArgument);
  Result<void> result = atCoreBoundary([&]() -> Result<void> {
    jpeg::EncodeRequest request;
    request.pixels = bitmap.rows();
    request.lumaSteps = jpeg::scaledLuminanceTable(
        tablePercent(settings.luminanceFactor, settings.luminanceQuarters));
    request.chromaSteps = jpeg::scaledChrominanceTable(
        tablePercent(settings.chrominanceFactor, settings.chrominanceQuarters));
    request.grayscale = settings.grayscale;
    request.iccProfile = colourProfile;
    // Chroma is halved by giving luma twice the sampling: Both makes luma 2x2, Full 1x1.
    request.lumaHSamp =
        settings.subsampling == Subsampling::Horizontal || settings.subsampling == Subsampling::Both
            ? 2
            : 1;
    request.lumaVSamp =
        settings.subsampling == Subsampling::Vertical || settings.subsampling == Subsampling::Both
            ? 2
            : 1;
    jpeg::EncoderLease encoder(context);
    jpeg::EncodedJpeg encoded;
    encoded.file.swap(out);  // reuse the caller's capacity
    jpeg::EncoderOptions options;
    options.context = &context;
    options.stop = std::move(stop);
    jpeg::DecodeTarget target;
    if (decoded) {
      // The bitmap must have its final size before the target takes its pixel pointer and stride.
      if (Status s = decoded->reshape(bitmap.width(), bitmap.height()); s != Status::Ok) return s;
      target = {decoded->pixels(), decoded->stride()};
    }
    const Status s = encoder->encode(request, options, encoded, target);
    // Swapped back whatever the status, so the buffer returns to the caller even when the encode
    // failed.
    out.swap(encoded.file);
    // An encode can succeed without producing pixels; the bitmap then becomes null rather than
    // keeping unwritten rows.
    if (decoded && !encoded.decoded) decoded->reset();
    return s;
  });
  if (result.ok()) return result;
  // Removes partial output from a failed or cancelled encode.
  out.clear();
  return failed(std::move(result));
}

Result<void> encodeJpeg(const Bitmap& bitmap, const JpegSettings& settings,
                        std::vector<uint8_t>& out, std::span<const uint8_t> colourProfile,
                        Bitmap* decoded, std::stop_token stop) {
  // This context ends with the call, so no encoder memory carries over to the next encode.
  ImagingContext context;
  return encodeJpeg(context, bitmap, settings, out, colourProfile, decoded, std::move(stop));
}

Result<void> saveJpegFile(ImagingContext& context, const Bitmap& bitmap,
                          const JpegSettings& settings, const QString& path,
                          std::span<const uint8_t> colourProfile) {
  return atCoreBoundary([&]() -> Result<void> {
    std::vector<uint8_t> jpeg;
    // A failed encode returns before the path is touched.
    if (Result<void> made = encodeJpeg(context, bitmap, settings, jpeg, colourProfile); !made.ok())
      return made;
    return writeFileAtomically(jpeg, path);
  });
}

}  // namespace vorlux
