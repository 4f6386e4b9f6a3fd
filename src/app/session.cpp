/*
 * Seeds both dialog paths from the stored member, since the parameter is already moved from.
 */
#include "app/session.h"

#include <utility>

namespace vorlux {

Session::Session(QString appFolder) : appFolder_(std::move(appFolder)) {
  paths.openDialog = appFolder_;
  paths.saveDialog = appFolder_;
}

}  // namespace vorlux
