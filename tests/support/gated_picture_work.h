#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "app/picture_work.h"

namespace vorlux {

// The imaging core's picture work with the compression under the test's
// control: while the gate is closed, a compression waits until the test
// releases its chrominance factor (or opens the gate); it can also be made to
// fail.
class GatedPictureWork : public PictureWork {
 public:
  GatedPictureWork() : core_(makeCorePictureWork()) {}

  std::atomic<bool> failCompression{false};

  void closeGate() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void openGate() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Lets the compression for this chrominance factor through.
  void release(int chrominanceFactor) {
    {
      std::lock_guard lock(mutex_);
      released_.insert(chrominanceFactor);
    }
    changed_.notify_all();
  }
  // Compressions that have reached the gate / got through it and ended.
  int waiting() const { return waiting_; }
  int finished() const { return finished_; }

  Result<LoadedPicture> load(const QString& path) override { return core_->load(path); }
  ResampledPicture resample(const vorlux::Bitmap& source, int width, int height) override {
    return core_->resample(source, width, height);
  }
  CompressedPreview compress(const vorlux::Bitmap& source, const vorlux::JpegSettings& settings,
                             const vorlux::ColourProfile& profile, std::stop_token stop) override {
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      changed_.wait(lock, [&] { return open_ || released_.count(settings.chrominanceFactor) > 0; });
      --waiting_;
    }
    CompressedPreview result;
    if (failCompression) {
      result.status = vorlux::Status::Damaged;
    } else {
      result = core_->compress(source, settings, profile, stop);
    }
    ++finished_;
    return result;
  }
  std::optional<vorlux::QualityMetrics> measure(const vorlux::Bitmap& source,
                                                const vorlux::Bitmap& preview,
                                                std::stop_token stop) override {
    return core_->measure(source, preview, stop);
  }
  vorlux::Status save(const vorlux::Bitmap& source, const vorlux::JpegSettings& settings,
                      const vorlux::ColourProfile& profile, const QString& path) override {
    return core_->save(source, settings, profile, path);
  }

 private:
  std::unique_ptr<PictureWork> core_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  std::set<int> released_;
  std::atomic<int> waiting_{0};
  std::atomic<int> finished_{0};
};

}  // namespace vorlux
