#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/io/safe_file_write.h"
#include "imaging/result.h"

namespace vorlux {

class ImagingContext;

// Chroma subsampling modes.
enum class Subsampling : int32_t {
  Full,        // 4:4:4
  Horizontal,  // 4:2:2, chroma halved horizontally
  Both,        // 4:2:0, halved both ways
  Vertical,    // 4:4:0, halved vertically
};

// The one place for the settings' start values: the window's controls and
// the command line's defaults are read from here.
struct JpegSettings {
  // 1..255 each. Our luminance and chrominance tables, shaped by how well the
  // eye sees each frequency, are scaled by 4 x factor percent, entries
  // clamped to 1..255: factor 1 is the finest, a higher factor means coarser
  // steps and a smaller file (at the defaults about as large as the standard's
  // "quality 50" tables made, and better looking).
  int luminanceFactor = 25;
  int chrominanceFactor = 35;
  Subsampling subsampling = Subsampling::Both;
  bool grayscale = false;  // one-component JPEG
  // Quarter steps (0..3) on top of each factor, 1 percent of the tables each: what
  // a quality or size search lands on between two factors, or below factor
  // 1 (factor 0 with a quarter or more). The window and the options leave
  // them 0.
  int luminanceQuarters = 0;
  int chrominanceQuarters = 0;

  bool operator==(const JpegSettings&) const = default;
};

// The tables' percent for a factor and its quarter steps; the one place that maps
// factors to tables.
int tablePercent(int factor, int quarters = 0);

// Encodes into `out`, reusing its capacity: levels chosen for the fewest
// bytes at the least loss (rate-distortion optimised), Huffman tables
// optimised, baseline or a progressive scan script, whichever is smallest.
// The bytes depend only on the pixels, the settings and the profile.
// `colourProfile`, an ICC profile, goes into APP2 markers when it suits the
// output (RGB for colour, grey for greyscale) and is left out otherwise.
// `decoded`, when given, gets the pixels the file decodes to (exactly what
// libjpeg-turbo makes of it), made from the coefficients while the file is
// written; it is left null where this libjpeg-turbo release does not allow
// that, and on failure. A `stop` ends it early as Cancelled.
Result<void> encodeJpeg(const Bitmap& bitmap, const JpegSettings& settings,
                        std::vector<uint8_t>& out, std::span<const uint8_t> colourProfile = {},
                        Bitmap* decoded = nullptr, std::stop_token stop = {});

// The same on `context`'s threads, with the encoder memory it keeps from one
// encode to the next: what a caller that encodes again and again uses.
Result<void> encodeJpeg(ImagingContext& context, const Bitmap& bitmap, const JpegSettings& settings,
                        std::vector<uint8_t>& out, std::span<const uint8_t> colourProfile = {},
                        Bitmap* decoded = nullptr, std::stop_token stop = {});

// Encodes to a file, the window's save at settings it has no preview of:
// written beside the target and renamed into place, so a failed save leaves
// an existing file as it was. WriteFailed on any I/O error.
Result<void> saveJpegFile(ImagingContext& context, const Bitmap& bitmap,
                          const JpegSettings& settings, const QString& path,
                          std::span<const uint8_t> colourProfile = {});

}  // namespace vorlux
