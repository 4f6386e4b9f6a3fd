#pragma once
#include <QEventLoopLocker>
#include <QString>
#include <deque>
#include <memory>

#include "app/picture.h"
#include "app/picture_work.h"
#include "imaging/colour/colour_profile.h"
#include "imaging/io/picture_file.h"
#include "imaging/jpeg/jpeg_encoder.h"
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
  // the preview shows. The file is written off the GUI thread, after any
  // save still running; the window changes only by the message of a failure.
  // Closing the window ends no save: the program runs until the last one
  // ordered has ended and told its failure.
  void saveAs();

 private:
  // What one Save As writes, taken when the dialog answers: a later open,
  // resample or setting change does not reach it.
  struct SaveOrder {
    Picture source;
    JpegSettings settings;
    ColourProfile profile;
    JpegFile made;  // the preview's file, when it is of this picture at these settings
    QString path;
  };

  // The file's picture (or its failure) replaces the window's at once.
  void show(const QString& path, Result<LoadedPicture> loaded);
  void startSave(SaveOrder order);

  Workspace& ws_;
  std::deque<SaveOrder> waitingSaves_;
  // Held while a save runs or waits: the event loop then outlives the window.
  std::unique_ptr<QEventLoopLocker> savesPending_;
};

}  // namespace vorlux
