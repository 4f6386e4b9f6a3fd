#include "app/file_commands.h"

#include <utility>

#include "app/job_runner.h"
#include "app/main_view.h"
#include "app/picture_work.h"
#include "app/preview_pipeline.h"
#include "app/session.h"
#include "app/size_texts.h"
#include "app/status_check.h"
#include "app/texts.h"
#include "app/user_dialogs.h"
#include "app/workspace.h"
#include "imaging/io/native_path.h"

namespace vorlux {

namespace {

// The title followed by the path, shown as it is: "[*]" in a file name is
// not the window's modified marker.
QString captionFor(const QString& path) {
  QString shown = vorlux::displayPath(path);
  shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  return texts::windowTitle() + shown;
}

}  // namespace

void FileCommands::open() {
  FileDialogSetup setup;
  setup.initialPath = ws_.session.paths.openDialog;
  setup.filter = texts::openFilter();
  setup.fileMustExist = true;
  openChosen(ws_.dialogs.openFile(setup));
}

void FileCommands::openChosen(const QString& chosen) {
  // A cancelled dialog opens the current file again.
  const QString path = chosen.isEmpty() ? ws_.session.paths.source : chosen;
  ws_.pictureJobs.cancel();
  ws_.preview.cancel();
  if (path.isEmpty()) {
    // Cancelled before any picture was ever chosen: nothing to read.
    show(path, {});
    return;
  }
  // The window shows the previous picture, sizes and texts until the file
  // is read; then everything changes at once.
  ws_.view.setBusyPointer(true);
  ws_.pictureJobs.start<Result<LoadedPicture>>(
      [work = ws_.work, path](std::stop_token) { return work->load(path); },
      [this, path](Result<LoadedPicture> loaded) { show(path, std::move(loaded)); });
}

void FileCommands::show(const QString& path, Result<LoadedPicture> loaded) {
  SessionPaths& paths = ws_.session.paths;
  paths.source = path;
  ws_.view.setPicturesVisible(false);
  Picture picture;
  if (!path.isEmpty() && loaded.ok()) {
    picture = std::make_shared<const Bitmap>(std::move(loaded.value.bitmap));
  }
  ws_.session.setSource(picture, std::move(loaded.value.colourProfile));
  ws_.view.showSourcePicture(picture);
  paths.openDialog = paths.source;
  // The Save As dialog is offered the opened file until Save As has been used.
  if (paths.saveDialog == ws_.session.appFolder()) paths.saveDialog = paths.openDialog;
  ws_.view.setCaption(captionFor(paths.source));
  if (paths.source.isEmpty()) {
    // Cancelled before any picture was ever chosen: the window stays empty,
    // without a message about a file the user never picked.
    ws_.view.setBusyPointer(false);
    return;
  }
  if (!ws_.check.passed(CheckKind::Load, !picture)) return;

  ws_.view.setSourceSizeText(sourceSizeText(ws_));
  ws_.view.setFileSizeText(size_text::file(loaded.value.fileBytes));
  ws_.view.setMagnification(1);
  ws_.preview.refresh();
  ws_.view.layoutViews();
  ws_.view.setPicturesVisible(true);
  ws_.session.setState(SessionState::Loaded);
  updateCommandState(ws_);
}

void FileCommands::saveAs() {
  SessionPaths& paths = ws_.session.paths;
  FileDialogSetup setup;
  setup.initialPath = paths.saveDialog;
  setup.filter = texts::saveFilter();
  setup.defaultExtension = texts::saveDefaultExtension();
  setup.confirmOverwrite = true;
  const QString chosen = ws_.dialogs.saveFile(setup);
  if (!chosen.isEmpty()) paths.save = chosen;
  paths.saveDialog = paths.save;
  // A cancelled dialog writes nothing: not over the last output file either.
  if (chosen.isEmpty() || !ws_.session.source()) return;

  // The settings of the preview, so the file holds what the preview showed;
  // when it shows them now, its bytes are the file.
  SaveOrder order{ws_.session.source(), ws_.session.settings, ws_.session.colourProfile(),
                  ws_.preview.fileOf(ws_.session.source(), ws_.session.settings), paths.save};
  if (!savesPending_) savesPending_ = std::make_unique<QEventLoopLocker>();
  if (ws_.saveJobs.isRunning()) {
    waitingSaves_.push_back(std::move(order));
    return;
  }
  startSave(std::move(order));
}

void FileCommands::startSave(SaveOrder order) {
  // Saves run to their end whatever the window does meanwhile: the job
  // ignores its stop, and no other job supersedes it.
  ws_.saveJobs.start<Result<void>>(
      [work = ws_.work, order = std::move(order)](std::stop_token) {
        return order.made ? work->write(*order.made, order.path)
                          : work->save(*order.source, order.settings, order.profile, order.path);
      },
      [this](const Result<void>& saved) {
        if (!waitingSaves_.empty()) {
          SaveOrder next = std::move(waitingSaves_.front());
          waitingSaves_.pop_front();
          startSave(std::move(next));
        }
        ws_.check.passed(CheckKind::Save, !saved.ok());
        // The message box runs events: a later save may have ended inside it.
        if (!ws_.saveJobs.isRunning()) savesPending_.reset();
      });
}

}  // namespace vorlux
