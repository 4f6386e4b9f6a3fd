#pragma once
#include <QObject>
#include <memory>

#include "app/job_runner.h"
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
// failure gives the compression message and the reset. While a job that
// replaces the picture runs, a refresh waits for it: that job refreshes when
// it ends.
class PreviewPipeline : public QObject {
  Q_OBJECT
 public:
  PreviewPipeline(Session& session, MainView& view, std::shared_ptr<PictureWork> work,
                  StatusCheck& check, std::shared_ptr<JobExecutor> executor,
                  const JobRunner& pictureJobs);

  // Nothing happens without a picture.
  void refresh();
  // Drops the running job's result (the job is told to stop) and the shown
  // preview's file: the picture it was made of is about to go.
  void cancel();
  // A job whose result is still wanted is running.
  bool isRunning() const { return compressions_.isRunning(); }
  // Neither a compression nor the newest preview's measurement is running.
  bool isIdle() const { return !compressions_.isRunning() && !measurements_.isRunning(); }
  // The file the shown preview was made of, when that was `source` at
  // `settings`: what a save of them writes. Null otherwise.
  JpegFile fileOf(const Picture& source, const JpegSettings& settings) const;

 signals:
  // The newest job has ended: its preview and quality figures are shown, or
  // its failure reported.
  void settled();

 private:
  // What the shown preview was made of, and its file.
  struct Shown {
    std::weak_ptr<const Bitmap> source;  // does not keep a replaced picture
    JpegSettings settings;
    JpegFile jpeg;
  };

  void apply(const Result<CompressedPreview>& result, Shown made);
  void measure(const Picture& preview);

  Session& session_;
  MainView& view_;
  std::shared_ptr<PictureWork> work_;
  StatusCheck& check_;
  const JobRunner& pictureJobs_;
  JobRunner compressions_;
  JobRunner measurements_;
  Shown shown_;
};

}  // namespace vorlux
