#include "windows/qt_user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>

#include "windows/file_filter.h"

namespace {

// Our dialogs carry no caption of their own: the application's name stands there.
QString defaultCaption() { return QGuiApplication::applicationDisplayName(); }

void applyInitialPath(QFileDialog& dialog, const QString& initialPath) {
  if (initialPath.isEmpty()) return;
  const QFileInfo info(initialPath);
  if (info.isDir() || initialPath.endsWith(QLatin1Char('/'))) {
    dialog.setDirectory(initialPath);
    return;
  }
  // A file path: open its folder with the file preselected.
  dialog.setDirectory(info.absolutePath());
  dialog.selectFile(info.fileName());
}

}  // namespace

QString QtUserDialogs::runFileDialog(const FileDialogSetup& setup, bool save) {
  QFileDialog dialog(QApplication::activeWindow());
  // Qt's own dialog behaves the same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save || !setup.fileMustExist ? QFileDialog::AnyFile
                                                  : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
  // Only the descriptions show, as the patterns are part of them already.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  QStringList filters;
  if (const QStringList wanted = toQtNameFilters(setup.filter); !wanted.isEmpty()) {
    dialog.setNameFilters(wanted);
    filters = dialog.nameFilters();  // as the dialog keeps them (blanks simplified)
    dialog.selectNameFilter(filters.value(filterIndex_ < filters.size() ? filterIndex_ : 0));
  }
  if (!setup.defaultExtension.isEmpty()) dialog.setDefaultSuffix(setup.defaultExtension);
  applyInitialPath(dialog, setup.initialPath);

  if (dialog.exec() != QDialog::Accepted) return QString();
  // With the details hidden the dialog reports the description alone.
  const QString chosen = dialog.selectedNameFilter();
  for (int i = 0; i < filters.size(); ++i) {
    const QString& f = filters[i];
    if (f == chosen || f.left(f.lastIndexOf(QLatin1Char('('))).trimmed() == chosen)
      filterIndex_ = i;
  }
  return dialog.selectedFiles().value(0);
}

QString QtUserDialogs::openFile(const FileDialogSetup& setup) {
  return runFileDialog(setup, false);
}

QString QtUserDialogs::saveFile(const FileDialogSetup& setup) { return runFileDialog(setup, true); }

void QtUserDialogs::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, defaultCaption(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

QString QtUserDialogs::inputText(const QString& prompt) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(defaultCaption());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(prompt);
  dialog.setTextValue(QString());
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.textValue();
}
