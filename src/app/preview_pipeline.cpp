#include "app/preview_pipeline.h"

#include <utility>

#include "app/main_view.h"
#include "app/quality_text.h"
#include "app/session.h"
#include "app/size_texts.h"
#include "app/status_check.h"

namespace vorlux {

PreviewPipeline::PreviewPipeline(Session& session, MainView& view,
                                 std::shared_ptr<PictureWork> work, StatusCheck& check,
                                 std::shared_ptr<JobExecutor> executor,
                                 const JobRunner& pictureJobs)
    : session_(session),
      view_(view),
      work_(std::move(work)),
      check_(check),
      pictureJobs_(pictureJobs),
      compressions_(executor),
      measurements_(std::move(executor)) {}

void PreviewPipeline::refresh() {
  if (!session_.hasPicture() || pictureJobs_.isRunning()) return;
  view_.setBusyPointer(true);
  measurements_.cancel();  // an older measurement is dropped with its job

  // The job keeps its own reference: a resample or another open may replace
  // the session's picture while it runs.
  compressions_.start<Result<CompressedPreview>>(
      [work = work_, source = session_.source(), settings = session_.settings,
       profile = session_.colourProfile()](std::stop_token stop) {
        return work->compress(*source, settings, profile, stop);
      },
      [this, made = Shown{session_.source(), session_.settings, nullptr}](
          Result<CompressedPreview> result) mutable { apply(result, std::move(made)); });
}

void PreviewPipeline::apply(const Result<CompressedPreview>& result, Shown made) {
  shown_ = {};
  if (!check_.passed(CheckKind::Compression,
                     !result.ok() || !result.value.decoded || !result.value.jpeg)) {
    emit settled();
    return;
  }
  made.jpeg = result.value.jpeg;
  shown_ = std::move(made);
  view_.showPreview(result.value.decoded,
                    size_text::compressed(int64_t(result.value.jpeg->size())));
  view_.setBusyPointer(false);
  measure(result.value.decoded);
}

void PreviewPipeline::measure(const Picture& preview) {
  // The figures come second: on a big photo they take about as long as the
  // compression, and the preview need not wait for them.
  measurements_.start<Result<QualityMetrics>>(
      [work = work_, source = session_.source(), preview](std::stop_token stop) {
        return work->measure(*source, *preview, stop);
      },
      [this](const Result<QualityMetrics>& quality) {
        // Unmeasured, the preview stands without its figures.
        view_.setQualityText(
            quality_text::tooltip(quality.ok() ? std::optional(quality.value) : std::nullopt));
        emit settled();
      });
}

JpegFile PreviewPipeline::fileOf(const Picture& source, const JpegSettings& settings) const {
  if (!source || shown_.source.lock() != source || shown_.settings != settings) return nullptr;
  return shown_.jpeg;
}

void PreviewPipeline::cancel() {
  compressions_.cancel();
  measurements_.cancel();
  shown_ = {};
}

}  // namespace vorlux
