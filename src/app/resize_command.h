#pragma once

namespace vorlux {

struct Workspace;

enum class ResizeMode {
  ByWidth,           // a new width; the height keeps the aspect ratio
  ByHeight,          // a new height; the width keeps the aspect ratio
  ByWidthAndHeight,  // both asked for; the aspect ratio may change
};

// The Edit menu: resample the picture to a size the user types, or bring it
// back from its file. Refused answers end the command silently.
class ResizeCommand {
 public:
  explicit ResizeCommand(Workspace& workspace) : ws_(workspace) {}

  void resize(ResizeMode mode);
  // Reloads the picture from its file, undoing every resample.
  void restore();

 private:
  void finish();
  Workspace& ws_;
};

}  // namespace vorlux
