#pragma once
#include <QString>

namespace vorlux {

struct Workspace;

// The File menu's Open and Save As.
class FileCommands {
 public:
  explicit FileCommands(Workspace& workspace) : ws_(workspace) {}

  // Asks for a picture file and opens it; a cancelled dialog opens the
  // current file again.
  void open();
  // Opens `path` as if the Open dialog had answered it ("" = cancelled).
  void openChosen(const QString& path);
  // Asks for a target and writes the picture there as JPEG with the settings
  // the preview shows.
  void saveAs();

 private:
  Workspace& ws_;
};

}  // namespace vorlux
