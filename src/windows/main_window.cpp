/*
 * Puts pictures, texts and enabled states into the window's widgets, and hands resizes, closing
 * and file paths to the controller. Dropped files go through openFile, which holds the checks for
 * whether a file may be opened now. Closing sets unloaded_, and from then on neither a resize nor
 * a path reaches the controller. The help window is separate: it is built on first use and kept
 * for later choices.
 */
#include "windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "app/background_colours.h"
#include "app/main_controller.h"
#include "paths/data_files.h"
#include "view/picture_view.h"
#include "windows/bbggrr_colour.h"
#include "windows/help_window.h"
#include "windows/menu_state.h"
#include "windows/mouse_pointer.h"

namespace vorlux {

int MainWindow::clientWidth() const { return client_->width(); }
int MainWindow::clientHeight() const { return client_->height(); }

void MainWindow::chooseBackground(int choice) {
  // A choice outside the colour table changes nothing, neither the colour nor the check marks.
  if (choice < 0 || choice >= static_cast<int>(kBackgroundColours.size())) return;
  backColour_ = kBackgroundColours[static_cast<size_t>(choice)];
  applyBackColour();
  for (size_t i = 0; i < ui.colourActions.size(); ++i) {
    const bool chosen = static_cast<int>(i) == choice;
    if (ui.colourActions[i]->isChecked() != chosen) ui.colourActions[i]->setChecked(chosen);
  }
}

void MainWindow::applyBackColour() {
  // Without this the palette's Window colour would not be painted on the client area.
  client_->setAutoFillBackground(true);
  QPalette palette = client_->palette();
  palette.setColor(QPalette::Window, fromBbggrr(backColour_));
  client_->setPalette(palette);
}

void MainWindow::showSourcePicture(Picture picture) {
  ui.sourceView->setPicture(std::move(picture));
}

void MainWindow::showPreview(Picture picture, const QString& compressedSizeText) {
  ui.previewView->setPicture(std::move(picture));
  ui.compressedSizeLabel->setText(compressedSizeText);
  // The tooltip described the previous preview, so a new quality text has to be set after this
  // call, not before it.
  ui.compressedSizeLabel->setToolTip(QString());
}

void MainWindow::setQualityText(const QString& text) { ui.compressedSizeLabel->setToolTip(text); }

void MainWindow::setSourceSizeText(const QString& text) { ui.sourceSizeLabel->setText(text); }
void MainWindow::setFileSizeText(const QString& text) { ui.fileSizeLabel->setText(text); }

void MainWindow::setFactorTexts(const QString& chrominance, const QString& luminance) {
  ui.chrominanceValue->setText(chrominance);
  ui.luminanceValue->setText(luminance);
}

void MainWindow::setCaption(const QString& caption) { setWindowTitle(caption); }

void MainWindow::setPicturesVisible(bool visible) {
  ui.sourceView->setVisible(visible);
  ui.previewView->setVisible(visible);
}

void MainWindow::setPictureCommandsEnabled(bool enabled) {
  ui.saveAsAction->setEnabled(enabled);
  setMenuEnabled(ui.editMenu, enabled);
  setMenuEnabled(ui.magnificationMenu, enabled);
  ui.settingsFrame->setEnabled(enabled);
}

void MainWindow::setMagnification(int factor) {
  // Both views get the same factor, so they stay at the same scale; a factor other than 1, 2 or 4
  // leaves both as they were.
  ui.sourceView->zoomTo(factor);
  ui.previewView->zoomTo(factor);
}

void MainWindow::setBusyPointer(bool busy) {
  if (busy) {
    mouse_pointer::setHourglass();
  } else {
    mouse_pointer::setDefault();
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The controller has been unloaded by then and must not hear of further resizes.
  if (unloaded_) return;
  keepMinimumWidth(event->oldSize());
  layoutFrameStrip();
  controller_->windowResized();
  // Comes last, so the views are placed after the controller has dealt with the new size.
  layoutViews();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!unloaded_) {
    // Set before unload() so that a resize or an open set off during it is already turned away,
    // and a second close does not unload again.
    unloaded_ = true;
    controller_->unload();
    // The start-up window is long gone by now; only the help window may be open.
    if (helpWindow_) helpWindow_->close();
  }
  event->accept();
}

QString MainWindow::helpDocumentPath(const QString& name) const {
  // Beside the program in a build tree, under share/vorlux once installed.
  const QString found = vorlux::dataFilePath(name, context_.appFolder);
  // When the file is not found, the path beside the program is still returned, so the help window
  // can name the file in its message. appFolder ends in a slash, so the name is simply appended.
  return found.isEmpty() ? context_.appFolder + name : found;
}

namespace {

// The one local file a drag carries, or "" when it carries anything else.
QString droppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return QString();
  const QList<QUrl> urls = data->urls();
  // Two or more files are refused as a whole; the first is not picked out.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
  return urls.front().toLocalFile();
}

}  // namespace

bool MainWindow::openFile(const QString& path) {
  // A dialog of ours is waiting for an answer inside a command: opening now
  // would run a second command inside the first.
  if (QApplication::activeModalWidget() || unloaded_ || path.isEmpty()) return false;
  controller_->files().openChosen(path);
  // True means the path was handed on, not that the picture was loaded.
  return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFile(event->mimeData()).isEmpty() && !QApplication::activeModalWidget()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = droppedFile(event->mimeData());
  if (path.isEmpty()) return;
  // openFile checks for a modal dialog again, since one may have appeared after the drag entered
  // the window.
  event->setAccepted(openFile(path));
}

void MainWindow::showHelp(HelpEntry entry) {
  // Built without a parent, which is why closeEvent has to close it explicitly.
  if (!helpWindow_) helpWindow_ = std::make_unique<HelpWindow>();
  switch (entry) {
    case HelpEntry::Usage:
      helpWindow_->showDocument(helpDocumentPath(QStringLiteral("Vorlux.rtf")));
      break;
    case HelpEntry::About:
      helpWindow_->showAbout();
      break;
    case HelpEntry::FamilyText:
      helpWindow_->showDocument(helpDocumentPath(QStringLiteral("TessalySw.rtf")));
      break;
    case HelpEntry::Sample:
      helpWindow_->showSample();
      break;
  }
  // Centred only now, because the calls above change the window's size.
  centreInWorkArea(*helpWindow_, context_.workArea);
  helpWindow_->show();
  // A help window that was already open may be lying behind others, where show() alone would leave
  // it.
  helpWindow_->raise();
}

}  // namespace vorlux
