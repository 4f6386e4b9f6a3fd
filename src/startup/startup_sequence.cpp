#include "startup_sequence.h"

#include "app_state.h"
#include "main_window/ffrm.h"
#include "twips.h"
#include "ufrm.h"

void centreInWorkArea(QWidget& window) {
  using namespace Startup;
  // Before the first display the frame is not known yet; the client size stands in for it.
  const QRect outer = window.frameGeometry();
  const int32_t left = Twips::centredPosition(
      WorkArea[Left], WorkArea[Width], static_cast<double>(outer.width()) * Twips::kPerPixel);
  const int32_t top = Twips::centredPosition(
      WorkArea[Top], WorkArea[Height], static_cast<double>(outer.height()) * Twips::kPerPixel);
  window.move(Twips::toPixels(left), Twips::toPixels(top));
}

std::unique_ptr<FFRm> Main(UserDialogs& dialogs, const StartupEnvironment& environment) {
  Startup::AppFolder = Twips::folderWithSlash(environment.executableFolder);
  Startup::ImageLoaded = false;
  Startup::WorkArea = Twips::workAreaFromPixels(environment.availablePixels);

  auto startupWindow = std::make_unique<UFrm>();
  // The main window's constructor runs its load handler, so it is complete
  // (laid out, scroll bars at their start values) before anything is shown.
  auto mainWindow = std::make_unique<FFRm>(dialogs);

  centreInWorkArea(*startupWindow);
  centreInWorkArea(*mainWindow);

  if (environment.showModal) environment.showModal(*startupWindow);
  mainWindow->show();
  startupWindow.reset();
  return mainWindow;
}
