#pragma once
#include <QString>

#include "imaging/io/picture_file.h"
#include "imaging/result.h"

namespace vorlux {

struct Workspace;

// The File menu's Open and Save As.
class FileCommands {
 public:
  explicit FileCommands(Workspace& workspace) : ws_(workspace) {}

  // Asks for a picture file and opens it; a cancelled dialog opens the
  // current file again. The file is read off the GUI thread.
  void open();
  // Opens `path` as if the Open dialog had answered it ("" = cancelled).
  void openChosen(const QString& path);
  // Asks for a target and writes the picture there as JPEG with the settings
  // the preview shows.
  void saveAs();

 private:
  // The file's picture (or its failure) replaces the window's at once.
  void show(const QString& path, Result<LoadedPicture> loaded);

  Workspace& ws_;
};

}  // namespace vorlux
