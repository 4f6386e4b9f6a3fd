#include <span>
#include <vector>

#include "app/picture_work.h"
#include "imaging/imaging_context.h"
#include "imaging/jpeg_coefficients.h"
#include "imaging/picture_decoder.h"
#include "imaging/picture_file.h"
#include "imaging/quality_metrics.h"
#include "imaging/resampler.h"
#include "imaging/safe_file_write.h"

namespace vorlux {

namespace {

using vorlux::Bitmap;
using vorlux::Status;

std::span<const uint8_t> bytesOf(const vorlux::ColourProfile& profile) {
  return profile ? std::span<const uint8_t>(*profile) : std::span<const uint8_t>();
}

class CorePictureWork : public PictureWork {
 public:
  Result<LoadedPicture> load(const QString& path) override {
    Result<LoadedPicture> result;
    result.status =
        loadPictureFile(path, result.value, coefficientPathPays({.luminanceFactor = 255}));
    return result;
  }

  Result<Picture> resample(const Bitmap& source, int width, int height) override {
    Bitmap target;
    const Status status = vorlux::resample(context_, source, width, height, target);
    if (status != Status::Ok) return Result<Picture>::failed(status);
    return Result<Picture>{Status::Ok, {}, std::make_shared<const Bitmap>(std::move(target))};
  }

  Result<CompressedPreview> compress(const Bitmap& source, const JpegCoefficients& coefficients,
                                     const vorlux::JpegSettings& settings,
                                     const vorlux::ColourProfile& profile,
                                     std::stop_token stop) override {
    Result<CompressedPreview> result;
    std::vector<uint8_t> jpeg;
    Bitmap decoded;
    // The encoder hands over a baseline JPEG of the final coefficients while
    // it still tries scan scripts: it decodes to the same pixels as the
    // final file, faster than a progressive one would.
    const auto decodeBaseline = [&](std::span<const uint8_t> baseline) {
      if (stop.stop_requested()) return Status::Cancelled;
      return vorlux::decodeJpegInto(baseline, decoded);
    };
    result.status = vorlux::encodeJpeg(context_, source, coefficients, settings, jpeg,
                                       bytesOf(profile), decodeBaseline, stop);
    if (stop.stop_requested()) result.status = Status::Cancelled;
    if (result.status != Status::Ok) return result;
    if (decoded.isNull()) {
      // An encoder that skipped the hand-over: decode the file itself.
      result.status = vorlux::decodeJpegInto(jpeg, decoded);
      if (result.status != Status::Ok) return result;
    }
    result.value.jpegBytes = static_cast<int64_t>(jpeg.size());
    result.value.decoded = std::make_shared<const Bitmap>(std::move(decoded));
    return result;
  }

  Result<QualityMetrics> measure(const Bitmap& source, const Bitmap& preview,
                                 std::stop_token stop) override {
    if (stop.stop_requested()) return Result<QualityMetrics>::failed(Status::Cancelled);
    return vorlux::measureQuality(context_, source, preview, stop);
  }

  Status save(const Bitmap& source, const JpegCoefficients& coefficients,
              const vorlux::JpegSettings& settings, const vorlux::ColourProfile& profile,
              const QString& path) override {
    std::vector<uint8_t> jpeg;
    const Status status =
        encodeJpeg(context_, source, coefficients, settings, jpeg, bytesOf(profile));
    return status == Status::Ok ? writeFileAtomically(jpeg, path) : status;
  }

 private:
  // The preview's threads and the encoder memory kept between its refreshes.
  ImagingContext context_;
};

}  // namespace

std::unique_ptr<PictureWork> makeCorePictureWork() { return std::make_unique<CorePictureWork>(); }

}  // namespace vorlux
