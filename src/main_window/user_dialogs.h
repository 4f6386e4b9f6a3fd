#pragma once
#include <QString>

// The program's modal questions to the user, behind one small interface so
// tests can answer them while the program uses the real Qt dialogs.
struct FileDialogSetup {
  QString initialPath;      // a folder, or a file to preselect in its folder
  QString filter;           // in the program's "Text|*.EXT|Text|*.EXT|" form
  QString defaultExtension; // added to a typed name without one ("" = none)
  bool fileMustExist = false;     // Open
  bool confirmOverwrite = false;  // Save As
};

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // Chosen path, or "" when cancelled.
  virtual QString openFile(const FileDialogSetup& setup) = 0;
  virtual QString saveFile(const FileDialogSetup& setup) = 0;
  // OK-only message box with the application's default caption.
  virtual void message(const QString& text) = 0;
  // Prompt with one empty edit field, OK and Cancel; "" on Cancel.
  virtual QString inputText(const QString& prompt) = 0;
};

// The real dialogs (QFileDialog, QMessageBox, QInputDialog).
class QtUserDialogs : public UserDialogs {
 public:
  QString openFile(const FileDialogSetup& setup) override;
  QString saveFile(const FileDialogSetup& setup) override;
  void message(const QString& text) override;
  QString inputText(const QString& prompt) override;

 private:
  QString runFileDialog(const FileDialogSetup& setup, bool save);
  // Open and Save As share one dialog set-up: the filter entry last chosen
  // is offered again when the next filter has that many entries.
  int filterIndex_ = 0;
};
