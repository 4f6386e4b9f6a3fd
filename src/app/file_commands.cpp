#include "app/file_commands.h"

#include "app/main_view.h"
#include "app/picture_work.h"
#include "app/preview_pipeline.h"
#include "app/session.h"
#include "app/size_texts.h"
#include "app/status_check.h"
#include "app/texts.h"
#include "app/user_dialogs.h"
#include "app/workspace.h"
#include "imaging/native_path.h"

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
  SessionPaths& paths = ws_.session.paths;
  if (!chosen.isEmpty()) paths.source = chosen;

  ws_.preview.cancel();
  ws_.view.setPicturesVisible(false);
  Result<LoadedPicture> loaded;
  Picture picture;
  if (!paths.source.isEmpty()) {
    loaded = ws_.work.load(paths.source);
    if (loaded.ok()) picture = std::make_shared<const Bitmap>(std::move(loaded.value.bitmap));
  }
  ws_.session.setSource(picture, loaded.value.colourProfile);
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
  if (!ws_.check.passed(CheckKind::Load, !loaded.ok())) return;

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

  // The settings of the preview, so the file holds what the preview showed.
  const vorlux::Status status = ws_.work.save(*ws_.session.source(), ws_.session.settings,
                                              ws_.session.colourProfile(), paths.save);
  ws_.check.passed(CheckKind::Save, status != vorlux::Status::Ok);
}

}  // namespace vorlux
