#pragma once
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "windows/main_window.h"

namespace vorlux {

class StartupWindow;
class UserDialogs;

// What the start-up reads from the platform, and how it shows the start-up
// window; the program passes the real ones, tests their own.
struct StartupEnvironment {
  QString executableFolder;                       // without a trailing "/" except for the root
  QRect availablePixels;                          // the primary screen's work area
  std::function<void(StartupWindow&)> showModal;  // returns once the window is hidden
  std::shared_ptr<PictureWork> work;              // null: the imaging core
  QString fileToOpen;                             // opened once the main window shows; "" for none
};

// The start-up: builds the main window hidden (laid out, quality bars at their
// start values), centres both windows in the work area, shows the start-up
// window modally, then the main window. Returns the main window, shown; the
// start-up window is gone. A file named on the command line is then opened as
// File, Open would open it.
std::unique_ptr<MainWindow> runStartup(UserDialogs& dialogs, const StartupEnvironment& environment);

}  // namespace vorlux
