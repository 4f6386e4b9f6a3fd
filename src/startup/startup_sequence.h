#pragma once
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class FFRm;
class UFrm;
class UserDialogs;
class QWidget;

// What the start-up reads from the platform, and how it shows the start-up
// window; the program passes the real ones, tests their own.
struct StartupEnvironment {
  QString executableFolder;              // without a trailing "/" except for the root
  QRect availablePixels;                 // the primary screen's work area
  std::function<void(UFrm&)> showModal;  // returns once the window is hidden
};

// The start-up: sets the program-wide state, builds the main window hidden
// (running its load), centres both windows in the work area, shows the
// start-up window modally, then the main window. Returns the main window,
// shown; the start-up window is gone.
std::unique_ptr<FFRm> Main(UserDialogs& dialogs, const StartupEnvironment& environment);

// Moves a top-level window so it is centred in Startup::WorkArea.
void centreInWorkArea(QWidget& window);
