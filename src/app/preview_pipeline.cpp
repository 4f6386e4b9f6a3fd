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

namespace vorlux {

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
  measuring_ = false;  // an older measurement is dropped with its job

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
  jobs_.push_back(QFuture<void>(job));

  auto* watcher = new QFutureWatcher<CompressedPreview>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation != generation_) return;  // superseded or cancelled
    running_ = false;
    apply(watcher->result(), generation);
  });
  watcher->setFuture(job);
}

void PreviewPipeline::apply(const CompressedPreview& result, uint64_t generation) {
  const bool failed = result.cancelled || result.status != vorlux::Status::Ok || !result.decoded;
  if (!check_.passed(CheckKind::Compression, failed)) {
    emit settled();
    return;
  }
  view_.showPreview(result.decoded, size_text::compressed(result.jpegBytes));
  view_.setBusyPointer(false);
  measure(result.decoded, generation);
}

void PreviewPipeline::measure(const Picture& preview, uint64_t generation) {
  // The figures come second: on a big photo they take about as long as the
  // compression, and the preview need not wait for them.
  const Picture source = session_.source();
  PictureWork* work = &work_;
  QFuture<std::optional<vorlux::QualityMetrics>> job =
      QtConcurrent::run([work, source, preview, stop = stop_.get_token()] {
        return work->measure(*source, *preview, stop);
      });
  jobs_.push_back(QFuture<void>(job));
  measuring_ = true;

  auto* watcher = new QFutureWatcher<std::optional<vorlux::QualityMetrics>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
    watcher->deleteLater();
    if (generation != generation_) return;  // a newer preview or a reset came first
    measuring_ = false;
    view_.setQualityText(quality_text::tooltip(watcher->result()));
    emit settled();
  });
  watcher->setFuture(job);
}

void PreviewPipeline::cancel() {
  ++generation_;
  stop_.request_stop();
  running_ = false;
  measuring_ = false;
}

void PreviewPipeline::cancelAndWait() {
  cancel();
  for (QFuture<void>& job : jobs_) job.waitForFinished();
  jobs_.clear();
}

void PreviewPipeline::forgetFinishedJobs() {
  std::erase_if(jobs_, [](const QFuture<void>& job) { return job.isFinished(); });
}

}  // namespace vorlux
