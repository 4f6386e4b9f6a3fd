#pragma once
#include <QString>

namespace vorlux {

// The program's modal questions to the user, behind one small interface so
// tests can answer them while the program uses the real Qt dialogs.
struct FileDialogSetup {
  QString initialPath;            // a folder, or a file to preselect in its folder
  QString filter;                 // in the program's "Text|*.EXT|Text|*.EXT|" form
  QString defaultExtension;       // added to a typed name without one ("" = none)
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

}  // namespace vorlux
