/*
 * Changes the size of the current picture, or brings back the one in its file. Both ways drop the
 * running preview, do the slow work on the shared picture runner, and swap the session's picture
 * in the result handler on the window's thread. They then meet in finish(), which resets the
 * magnification and orders a new compression. A newer picture job, such as an open, supersedes
 * either of them, and its handler then never runs.
 */
#include "app/resize_command.h"

#include <optional>
#include <utility>

#include "app/answer_reading.h"
#include "app/job_runner.h"
#include "app/main_view.h"
#include "app/picture_work.h"
#include "app/preview_pipeline.h"
#include "app/session.h"
#include "app/status_check.h"
#include "app/texts.h"
#include "app/user_dialogs.h"
#include "app/workspace.h"
#include "imaging/resample/resize_rules.h"

namespace vorlux {

namespace {

// An answer without a value fails here just like a side out of range.
bool withinBounds(const std::optional<int32_t>& side) {
  return side && vorlux::isResizeSide(*side);
}

}  // namespace

void ResizeCommand::resize(ResizeMode mode) {
  if (!ws_.session.hasPicture()) return;
  // Holding the pointer keeps this picture alive while a question is open, and lets the check
  // afterwards tell whether the session still has the same one.
  const Picture source = ws_.session.source();
  const int32_t width = source->width();
  const int32_t height = source->height();
  UserDialogs& dialogs = ws_.dialogs;
  std::optional<int32_t> newWidth;
  std::optional<int32_t> newHeight;
  switch (mode) {
    case ResizeMode::ByWidth:
      newWidth = vorlux::readAnswer(dialogs.inputText(texts::promptByWidth()));
      ws_.view.setBusyPointer(true);
      if (newWidth) newHeight = vorlux::partnerSide(*newWidth, width, height);
      break;
    case ResizeMode::ByHeight:
      newHeight = vorlux::readAnswer(dialogs.inputText(texts::promptByHeight()));
      ws_.view.setBusyPointer(true);
      // The known side's original length goes first, so the arguments swap: 300 typed for an 800
      // by 600 picture calls partnerSide(300, 600, 800).
      if (newHeight) newWidth = vorlux::partnerSide(*newHeight, height, width);
      break;
    case ResizeMode::ByWidthAndHeight:
      newWidth = vorlux::readAnswer(dialogs.inputText(texts::promptWidth()));
      ws_.view.setBusyPointer(true);
      if (!withinBounds(newWidth)) {
        ws_.view.setBusyPointer(false);
        return;
      }
      // The hourglass stays while the second question is open.
      newHeight = vorlux::readAnswer(dialogs.inputText(texts::promptHeight()));
      break;
  }
  // Both sides are checked because the derived one can be out of range when the typed one is not.
  if (!withinBounds(newWidth) || !withinBounds(newHeight)) {
    ws_.view.setBusyPointer(ws_.pictureJobs.isRunning() || ws_.preview.isRunning());
    return;
  }
  if (ws_.session.source() != source) {
    // A job replaced the picture while a question was open: the answer was
    // meant for the one it replaced.
    ws_.view.setBusyPointer(ws_.pictureJobs.isRunning() || ws_.preview.isRunning());
    return;
  }

  // Without this, a compression of the old picture could still show its preview while the resample
  // runs.
  ws_.preview.cancel();
  ws_.pictureJobs.start<Result<Picture>>(
      [work = ws_.work, source, width = *newWidth, height = *newHeight](std::stop_token) {
        return work->resample(*source, width, height);
      },
      [this](Result<Picture> resampled) {
        if (!ws_.check.passed(CheckKind::Resample, !resampled.ok() || !resampled.value)) return;
        // A resample returns only a picture, so the session's profile is handed on with it.
        ws_.session.setSource(resampled.value, ws_.session.colourProfile());
        ws_.view.showSourcePicture(resampled.value);
        ws_.view.setSourceSizeText(sourceSizeText(ws_));
        finish();
      });
}

void ResizeCommand::restore() {
  if (!ws_.session.hasPicture()) return;
  ws_.preview.cancel();
  ws_.view.setBusyPointer(true);
  // Reload rather than undo in memory: the user asked for the picture as it
  // is in the file. The picture shown stays until the file's replaces it.
  ws_.pictureJobs.start<Result<LoadedPicture>>(
      [work = ws_.work, path = ws_.session.paths.source](std::stop_token) {
        return work->load(path);
      },
      [this](Result<LoadedPicture> loaded) {
        // The old picture goes before the result is checked, so a failed reload does not leave it
        // in the session.
        ws_.session.setSource(nullptr);
        ws_.view.showSourcePicture(nullptr);
        if (!ws_.check.passed(CheckKind::Load, !loaded.ok())) return;
        Picture picture = std::make_shared<const Bitmap>(std::move(loaded.value.bitmap));
        ws_.session.setSource(picture, std::move(loaded.value.colourProfile));
        ws_.view.showSourcePicture(picture);
        ws_.view.setSourceSizeText(sourceSizeText(ws_));
        finish();
      });
}

// Called from a result handler, when the runner has already cleared its running flag; otherwise
// refresh() would return without compressing.
void ResizeCommand::finish() {
  ws_.view.setMagnification(1);
  ws_.view.layoutViews();
  // The preview shows the hourglass until the new compression is in.
  ws_.preview.refresh();
}

}  // namespace vorlux
