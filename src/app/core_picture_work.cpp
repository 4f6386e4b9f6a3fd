/*
 * Carries out loading, resampling, preview compression, measuring and saving by handing each to
 * the imaging functions and repacking results where the interface wants another shape. Pictures
 * and JPEG bytes made here leave as shared pointers to const data, so holders can share them
 * without copying. One imaging context serves resample, compress, measure and save; this class
 * puts no lock around it.
 */
#include <span>
#include <vector>

#include "app/picture_work.h"
#include "imaging/imaging_context.h"
#include "imaging/io/picture_file.h"
#include "imaging/io/safe_file_write.h"
#include "imaging/metrics/quality_metrics.h"
#include "imaging/recompression.h"
#include "imaging/resample/resampler.h"

namespace vorlux {

namespace {

using vorlux::Bitmap;
using vorlux::Status;

// A null profile becomes an empty span. The span owns nothing, so the profile must outlive the
// call it is passed to.
std::span<const uint8_t> bytesOf(const vorlux::ColourProfile& profile) {
  return profile ? std::span<const uint8_t>(*profile) : std::span<const uint8_t>();
}

class CorePictureWork : public PictureWork {
 public:
  Result<LoadedPicture> load(const QString& path) override { return loadPictureFile(path); }

  Result<Picture> resample(const Bitmap& source, int width, int height) override {
    Bitmap target;
    Result<void> made = vorlux::resample(context_, source, width, height, target);
    // On failure the half-made target is dropped and only status and message go on.
    if (!made.ok()) return Result<Picture>::failed(made.status, std::move(made.message));
    return Result<Picture>{Status::Ok, {}, std::make_shared<const Bitmap>(std::move(target))};
  }

  Result<CompressedPreview> compress(const Bitmap& source, const vorlux::JpegSettings& settings,
                                     const vorlux::ColourProfile& profile,
                                     std::stop_token stop) override {
    Result<Recompressed> made =
        recompress(context_, source, settings, bytesOf(profile), false, stop);
    if (!made.ok()) return Result<CompressedPreview>::failed(made.status, std::move(made.message));
    return Result<CompressedPreview>{
        Status::Ok,
        {},
        {std::make_shared<const std::vector<uint8_t>>(std::move(made.value.jpeg)),
         std::make_shared<const Bitmap>(std::move(made.value.decoded))}};
  }

  Result<QualityMetrics> measure(const Bitmap& source, const Bitmap& preview,
                                 std::stop_token stop) override {
    // A request that is already cancelled ends before any measuring starts.
    if (stop.stop_requested()) return Result<QualityMetrics>::failed(Status::Cancelled);
    return vorlux::measureQuality(context_, source, preview, stop);
  }

  Result<void> save(const Bitmap& source, const vorlux::JpegSettings& settings,
                    const vorlux::ColourProfile& profile, const QString& path) override {
    // Encodes again from the source pixels, whereas write stores finished JPEG bytes unchanged.
    return saveJpegFile(context_, source, settings, path, bytesOf(profile));
  }

  Result<void> write(const std::vector<uint8_t>& jpeg, const QString& path) override {
    return writeFileAtomically(jpeg, path);
  }

 private:
  // The preview's threads and the encoder memory kept between its refreshes.
  ImagingContext context_;
};

}  // namespace

std::unique_ptr<PictureWork> makeCorePictureWork() { return std::make_unique<CorePictureWork>(); }

}  // namespace vorlux
