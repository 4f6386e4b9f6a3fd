#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "imaging/imaging_context.h"
#include "jpeg_encoder.h"

namespace vorlux {

namespace jpeg {
struct SourceCoefficients;
}

// A JPEG source's own quantised coefficients, kept beside its decoded
// picture: an encode of that picture at its size and sampling starts from
// them instead of from the decoded pixels, which spares the colour
// conversion, the chroma round trip and the DCT and loses no precision the
// file had. 2 bytes a coefficient: 3 per pixel at 4:2:0, 6 at 4:4:4.
using JpegCoefficients = std::shared_ptr<const jpeg::SourceCoefficients>;

// The coefficients of `jpeg` when an encode may start from them: Y'CbCr at
// 4:2:0, 4:2:2, 4:4:0 or 4:4:4 with 8-bit tables, both chroma components
// quantised alike, and pixels stored upright (Exif orientation 1, as the
// decoded picture is then the stored one). Null otherwise, and when damaged
// or short of memory: the encode then starts from the pixels.
// With `sampling`, also null when the source has another, found in the
// frame header before anything is decoded.
JpegCoefficients readJpegCoefficients(std::span<const uint8_t> jpeg,
                                      std::optional<Subsampling> sampling = std::nullopt);

// Whether an encode at `settings` gains from starting at the source's
// coefficients rather than its pixels; the encode below follows this rule.
// Measured by requant_bench on the three photographs re-encoded at luma
// factors 4..70, at equal SSIMULACRA2 against the decoded source: the
// coefficient path's rate was within noise of the pixel path's or worse at
// every factor (BD-rate +0.3, -0.5 and +1.7 %; +18 % at factor 4 on one),
// so no factor takes it; callers need not read the coefficients.
bool coefficientPathPays(const JpegSettings& settings);

// encodeJpeg for a picture decoded from a JPEG whose coefficients `source`
// holds (null: none): when the picture is the source's size, the
// settings keep its sampling in colour and the coefficient path pays, the blocks start from the
// source's dequantised coefficients rather than from the pixels' DCT, and every level is chosen
// against them.
Status encodeJpeg(const Bitmap& bitmap, const JpegCoefficients& source,
                  const JpegSettings& settings, std::vector<uint8_t>& out,
                  std::span<const uint8_t> colourProfile = {}, Bitmap* decoded = nullptr,
                  std::stop_token stop = {});

// The same on `context`'s threads, with the encoder memory it keeps from one
// encode to the next: what a caller that encodes again and again uses.
Status encodeJpeg(ImagingContext& context, const Bitmap& bitmap, const JpegCoefficients& source,
                  const JpegSettings& settings, std::vector<uint8_t>& out,
                  std::span<const uint8_t> colourProfile = {}, Bitmap* decoded = nullptr,
                  std::stop_token stop = {});

}  // namespace vorlux
