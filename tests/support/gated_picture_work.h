#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "app/picture_work.h"

namespace vorlux {

// Holds jobs of one kind until the test lets them through: all at once
// (open) or one by one, by a number the job carries.
class JobGate {
 public:
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void release(int key) {
    {
      std::lock_guard lock(mutex_);
      released_.insert(key);
    }
    changed_.notify_all();
  }
  void pass(int key) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.wait(lock, [&] { return open_ || released_.count(key) > 0; });
    --waiting_;
  }
  // Jobs held at the gate now / through it and ended.
  int waiting() const { return waiting_; }
  std::atomic<int> finished{0};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  std::set<int> released_;
  std::atomic<int> waiting_{0};
};

// The imaging core's picture work with gates the test controls: a
// compression waits while its gate is closed until the test releases its
// chrominance factor, a resample until its width is released, a load or a
// save until its gate opens. Loads, compressions and saves can also be made
// to fail.
class GatedPictureWork : public PictureWork {
 public:
  GatedPictureWork() : core_(makeCorePictureWork()) {}

  std::atomic<bool> failCompression{false};
  std::atomic<bool> failLoad{false};  // after the gate, as a damaged file would
  std::atomic<bool> failSave{false};  // after the gate, as a full disk would
  JobGate loads;
  JobGate resamples;
  JobGate compressions;
  JobGate saves;
  std::atomic<int> encodedSaves{0};  // saves that encoded rather than wrote the preview's file

  // The compression gate, as most tests use it.
  void closeGate() { compressions.close(); }
  void openGate() {
    compressions.open();
    loads.open();
    resamples.open();
    saves.open();
  }
  void release(int chrominanceFactor) { compressions.release(chrominanceFactor); }
  int waiting() const { return compressions.waiting(); }
  int finished() const { return compressions.finished; }

  Result<LoadedPicture> load(const QString& path) override {
    loads.pass(0);
    Result<LoadedPicture> result =
        failLoad ? Result<LoadedPicture>::failed(Status::Damaged) : core_->load(path);
    ++loads.finished;
    return result;
  }
  Result<Picture> resample(const Bitmap& source, int width, int height) override {
    resamples.pass(width);
    Result<Picture> result = core_->resample(source, width, height);
    ++resamples.finished;
    return result;
  }
  Result<CompressedPreview> compress(const Bitmap& source, const JpegSettings& settings,
                                     const ColourProfile& profile, std::stop_token stop) override {
    compressions.pass(settings.chrominanceFactor);
    Result<CompressedPreview> result = failCompression
                                           ? Result<CompressedPreview>::failed(Status::Damaged)
                                           : core_->compress(source, settings, profile, stop);
    ++compressions.finished;
    return result;
  }
  Result<QualityMetrics> measure(const Bitmap& source, const Bitmap& preview,
                                 std::stop_token stop) override {
    return core_->measure(source, preview, stop);
  }
  Result<void> save(const Bitmap& source, const JpegSettings& settings,
                    const ColourProfile& profile, const QString& path) override {
    saves.pass(0);
    ++encodedSaves;
    Result<void> saved =
        failSave ? Status::WriteFailed : core_->save(source, settings, profile, path);
    ++saves.finished;
    return saved;
  }
  Result<void> write(const std::vector<uint8_t>& jpeg, const QString& path) override {
    saves.pass(0);
    Result<void> written = failSave ? Status::WriteFailed : core_->write(jpeg, path);
    ++saves.finished;
    return written;
  }

 private:
  std::unique_ptr<PictureWork> core_;
};

}  // namespace vorlux
