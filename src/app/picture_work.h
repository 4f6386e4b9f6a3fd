#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/picture.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/io/picture_file.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/metrics/quality_metrics.h"
#include "imaging/result.h"
#include "imaging/status.h"

namespace vorlux {

// A JPEG file's bytes, shared by the preview that made them and a save that
// writes them.
using JpegFile = std::shared_ptr<const std::vector<uint8_t>>;

struct CompressedPreview {
  JpegFile jpeg;    // the compressed JPEG, byte for byte the file a save writes
  Picture decoded;  // the JPEG decoded again, as the preview shows it
};

// The picture work behind the commands, behind an interface so tests can
// slow it down or make it fail. Every function runs off the GUI thread,
// possibly several at once.
class PictureWork {
 public:
  virtual ~PictureWork() = default;
  virtual Result<LoadedPicture> load(const QString& path) = 0;
  virtual Result<Picture> resample(const Bitmap& source, int width, int height) = 0;
  // Ends early as Cancelled once `stop` is requested. The JPEG carries
  // `profile` where it suits the output, so the byte count is that of the
  // saved file.
  virtual Result<CompressedPreview> compress(const Bitmap& source, const JpegSettings& settings,
                                             const ColourProfile& profile,
                                             std::stop_token stop) = 0;
  // The preview against its source (SSIMULACRA2, SSIM and PSNR); Cancelled
  // when stopped. After the preview is shown: on a big photo it takes about
  // as long as the compression.
  virtual Result<QualityMetrics> measure(const Bitmap& source, const Bitmap& preview,
                                         std::stop_token stop) = 0;
  // Encodes `source` into a JPEG file at `path`; an existing file there is
  // replaced only by a whole new one.
  virtual Result<void> save(const Bitmap& source, const JpegSettings& settings,
                            const ColourProfile& profile, const QString& path) = 0;
  // Writes `jpeg`, already made, to `path` the same way.
  virtual Result<void> write(const std::vector<uint8_t>& jpeg, const QString& path) = 0;
};

// The imaging core's implementation.
std::unique_ptr<PictureWork> makeCorePictureWork();

}  // namespace vorlux
