#include "app/preview_pipeline.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include "app/main_view.h"
#include "app/quality_text.h"
#include "app/session.h"
#include "app/size_texts.h"
#include "app/status_check.h"

PreviewPipeline::PreviewPipeline(Session& session, MainView& view, PictureWork& work,
                                 StatusCheck& check)
    : session_(session), view_(view), work_(work), check_(check) {}

PreviewPipeline::~PreviewPipeline() { cancelAndWait(); }

void PreviewPipeline::refresh() {
  if (!session_.hasPicture()) return;
  view_.setBusyPointer(true);
  stop_.request_stop();
  stop_ = std::stop_source();
  const uint64_t generation = ++generation_;
  running_ = true;

  // The job keeps its own reference: a resample or another open may replace
  // the session's picture while it runs.
  const Picture source = session_.source();
  const vorlux::JpegSettings settings = session_.settings;
  const vorlux::ColourProfile profile = session_.colourProfile();
  PictureWork* work = &work_;
  QFuture<CompressedPreview> job =
      QtConcurrent::run([work, source, settings, profile, stop = stop_.get_token()] {
        return work->compress(*source, settings, profile, stop);
      });
  forgetFinishedJobs();
  jobs_.push_back(job);

  auto* watcher = new QFutureWatcher<CompressedPreview>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation != generation_) return;  // superseded or cancelled
    running_ = false;
    apply(watcher->result());
  });
  watcher->setFuture(job);
}

void PreviewPipeline::apply(const CompressedPreview& result) {
  const bool failed = result.cancelled || result.status != vorlux::Status::Ok || !result.decoded;
  if (check_.passed(CheckKind::Compression, failed)) {
    view_.showPreview(result.decoded, SizeText::compressed(result.jpegBytes),
                      QualityText::tooltip(result.quality));
    view_.setBusyPointer(false);
  }
  emit settled();
}

void PreviewPipeline::cancel() {
  ++generation_;
  stop_.request_stop();
  running_ = false;
}

void PreviewPipeline::cancelAndWait() {
  cancel();
  for (QFuture<CompressedPreview>& job : jobs_) job.waitForFinished();
  jobs_.clear();
}

void PreviewPipeline::forgetFinishedJobs() {
  std::erase_if(jobs_, [](const QFuture<CompressedPreview>& job) { return job.isFinished(); });
}
