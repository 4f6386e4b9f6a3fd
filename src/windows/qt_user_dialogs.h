#pragma once
#include "app/user_dialogs.h"

namespace vorlux {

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

}  // namespace vorlux
