#include "app/session.h"

#include <utility>

Session::Session(QString appFolder) : appFolder_(std::move(appFolder)) {
  paths.openDialog = appFolder_;
  paths.saveDialog = appFolder_;
  settings.chrominanceFactor = 35;
  settings.luminanceFactor = 25;
  settings.subsampling = vorlux::Subsampling::Both;
  settings.grayscale = false;
}
