#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <stdexcept>

#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "main_window/user_dialogs.h"
#include "startup/app_state.h"
#include "workflow/busy_guard.h"
#include "workflow/grayscale_setting.h"
#include "workflow/size_texts.h"
#include "workflow/texts.h"

namespace {

// Length of the file at `path`; a path that names no readable file is a
// failure of the command, not a size of 0.
int64_t fileLength(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) throw std::runtime_error("file length unavailable");
  return info.size();
}

// The title followed by the path, shown as it is: "[*]" in a file name is
// not the window's modified marker.
QString captionFor(const QString& path) {
  QString shown = path;
  shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  return WorkflowText::windowTitle() + shown;
}

}  // namespace

void FFRm::ZZB_Click(int index) {
  if (index == 2) {
    exitProgram();
    return;
  }
  if (index != 0 && index != 1) return;
  BusyScope busy(*this);
  try {
    if (index == 0) {
      openPicture();
    } else {
      saveAs();
    }
  } catch (...) {
    // A failure raised by a call (not reported through a view's status) ends
    // the command without a message; the open has already put the window
    // back into a consistent state.
  }
}

void FFRm::openPicture() {
  FileDialogSetup setup;
  setup.initialPath = OpenDialogPath;
  setup.filter = WorkflowText::openFilter();
  setup.defaultExtension = QString();
  setup.fileMustExist = true;
  const QString chosen = dialogs().openFile(setup);
  if (!chosen.isEmpty()) SourcePath = chosen;

  // From here until the views are shown again, a failure raised by a call
  // leaves a consistent Empty window rather than a half-loaded one.
  try {
    XObr[0]->hide();
    XObr[1]->hide();
    XObr[0]->SetSourceFile(SourcePath);
    OpenDialogPath = SourcePath;
    if (SaveDialogPath == Startup::AppFolder) SaveDialogPath = OpenDialogPath;
    setWindowTitle(captionFor(SourcePath));
    // Cancelled before any picture was ever chosen: the window is Empty and
    // stays so, without a message about a file the user never picked.
    if (SourcePath.isEmpty()) return;
    if (!CheckImagingResult(0)) return;
    if (XObr[0]->BitsPerPixel() != 24) XObr[0]->ConvertColorDepth(24, 0, 0);
    if (!CheckImagingResult(0)) return;
    Label1[2]->setText(sourceSizeText());
    Label1[4]->setText(SizeText::file(fileLength(SourcePath)));
    XObr[0]->ZoomTo(1.0f);
    XObr[1]->ZoomTo(1.0f);
    RefreshPreview();
    // A failed preview has emptied the window (or something handled while it
    // yielded did): no picture commands on empty views.
    if (XObr[0]->bitmap().isNull()) {
      resetWindow();
      return;
    }
    LayoutViews();
    XObr[0]->show();
    XObr[1]->show();
    Startup::ImageLoaded = true;
    UpdateCommandState();
  } catch (...) {
    resetWindow();
    throw;
  }
}

void FFRm::saveAs() {
  FileDialogSetup setup;
  setup.initialPath = SaveDialogPath;
  setup.filter = WorkflowText::saveFilter();
  setup.defaultExtension = WorkflowText::saveDefaultExtension();
  setup.confirmOverwrite = true;
  const QString chosen = dialogs().saveFile(setup);
  if (!chosen.isEmpty()) SavePath = chosen;
  SaveDialogPath = SavePath;
  // A cancelled dialog writes nothing: not over the last output file either.
  if (chosen.isEmpty()) return;

  // The same settings from the same controls as the preview, so the file
  // holds exactly what the preview showed.
  ImagingView& source = *XObr[0];
  source.SetSaveFileName(SavePath);
  source.SetSaveFileType(0);
  applyGrayscale(source, *Check1);
  source.SetChrominanceFactor(static_cast<int16_t>(HScroll1[0]->value()));
  source.SetLuminanceFactor(static_cast<int16_t>(HScroll1[1]->value()));
  source.SetSaveToBuffer(false);
  source.SaveImage();
  CheckImagingResult(3);
}

void FFRm::exitProgram() { close(); }

QString FFRm::sourceSizeText() const {
  const ImagingView& source = *XObr[0];
  const auto bytes = source.bitmap().byteSize();
  const int width = source.ImageWidth();
  const int height = source.ImageHeight();
  return SizeText::source(bytes, width, height);
}
