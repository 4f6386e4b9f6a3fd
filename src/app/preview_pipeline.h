#pragma once
#include <QFuture>
#include <QObject>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "app/picture_work.h"

namespace vorlux {

class MainView;
class Session;
class StatusCheck;

// Recompresses the source picture into the preview off the GUI thread. Each
// refresh starts a job on a snapshot of the picture and the settings and
// supersedes the one before it: an older job is told to stop and its result
// is dropped. The preview, its byte count and the pointer change together
// when the newest job ends, its quality figures follow from a second job; a
// failure gives the compression message and the reset.
class PreviewPipeline : public QObject {
  Q_OBJECT
 public:
  PreviewPipeline(Session& session, MainView& view, PictureWork& work, StatusCheck& check);
  // Waits for the jobs still running: they read pictures this program owns.
  ~PreviewPipeline() override;

  // Nothing happens without a picture.
  void refresh();
  // Drops the running job's result (the job is told to stop).
  void cancel();
  // cancel(), then waits until no job runs any more.
  void cancelAndWait();
  // A job whose result is still wanted is running.
  bool isRunning() const { return running_; }
  // Neither a compression nor the newest preview's measurement is running.
  bool isIdle() const { return !running_ && !measuring_; }

 signals:
  // The newest job has ended: its preview and quality figures are shown, or
  // its failure reported.
  void settled();

 private:
  void apply(const CompressedPreview& result, uint64_t generation);
  void measure(const Picture& preview, uint64_t generation);
  void forgetFinishedJobs();

  Session& session_;
  MainView& view_;
  PictureWork& work_;
  StatusCheck& check_;
  uint64_t generation_ = 0;
  bool running_ = false;
  bool measuring_ = false;
  std::stop_source stop_;
  std::vector<QFuture<void>> jobs_;  // compressions and measurements
};

}  // namespace vorlux
