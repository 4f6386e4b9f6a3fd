#pragma once

namespace vorlux {

struct Workspace;

enum class Magnification { Percent100 = 1, Percent200 = 2, Percent400 = 4 };

// Both views to the same magnification; the preview is rebuilt although no
// setting changed.
class MagnificationCommand {
 public:
  explicit MagnificationCommand(Workspace& workspace) : ws_(workspace) {}
  void zoom(Magnification magnification);

 private:
  Workspace& ws_;
};

}  // namespace vorlux
