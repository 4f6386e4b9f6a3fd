#include "windows/qt_user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>

#include "windows/file_filter.h"

namespace vorlux {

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

// The file's own mode bits, as "read-only" means them (the user's own access
// is no guide for root).
bool hasWriteBit(const QFileInfo& info) {
  return (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) != 0;
}

// Why a save target cannot be written, or "" when it can: the folder must
// exist and take new files, an existing file must not be read-only.
QString saveRefusal(const QString& path) {
  const QFileInfo target(path);
  const QFileInfo folder(target.absolutePath());
  if (!folder.isDir()) return QStringLiteral("Složka %1 neexistuje.").arg(folder.filePath());
  if (target.exists()) {
    if (!target.isFile() || !target.isWritable() || !hasWriteBit(target)) {
      return QStringLiteral("Soubor %1 je jen pro čtení.").arg(target.fileName());
    }
    return QString();
  }
  if (!folder.isWritable() || !hasWriteBit(folder)) {
    return QStringLiteral("Do složky %1 nelze zapisovat.").arg(folder.filePath());
  }
  return QString();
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

  QString path;
  while (true) {
    if (dialog.exec() != QDialog::Accepted) return QString();
    path = dialog.selectedFiles().value(0);
    const QString refusal = save ? saveRefusal(path) : QString();
    if (refusal.isEmpty()) break;
    // Nothing is written: the user chooses again, or cancels.
    QMessageBox box(QMessageBox::Warning, defaultCaption(), refusal, QMessageBox::Ok, &dialog);
    box.exec();
  }
  // With the details hidden the dialog reports the description alone.
  const QString chosen = dialog.selectedNameFilter();
  for (int i = 0; i < filters.size(); ++i) {
    const QString& f = filters[i];
    if (f == chosen || f.left(f.lastIndexOf(QLatin1Char('('))).trimmed() == chosen)
      filterIndex_ = i;
  }
  return path;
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

}  // namespace vorlux
