/*
 * Builds both windows before either is shown, then shows them one after the other. With showModal
 * set, control stays in that call until the start-up window is hidden; without it that window is
 * never shown.
 */
#include "startup/startup_sequence.h"

#include "paths/data_files.h"
#include "windows/startup_window.h"
#include "windows/twips.h"
#include "windows/work_area.h"

namespace vorlux {

std::unique_ptr<MainWindow> runStartup(UserDialogs& dialogs,
                                       const StartupEnvironment& environment) {
  MainWindowContext context;
  context.appFolder = vorlux::folderWithSlash(environment.executableFolder);
  context.workArea = twips::workAreaFromPixels(environment.availablePixels);
  context.work = environment.work;
  // Copied out here because context is moved from when the main window is built.
  const WorkArea area = context.workArea;

  auto startupWindow = std::make_unique<StartupWindow>();
  auto mainWindow = std::make_unique<MainWindow>(dialogs, std::move(context));

  centreInWorkAreaWhenFramed(*startupWindow, area);
  centreInWorkAreaWhenFramed(*mainWindow, area);

  if (environment.showModal) environment.showModal(*startupWindow);
  mainWindow->show();
  startupWindow.reset();
  if (!environment.fileToOpen.isEmpty()) mainWindow->openFile(environment.fileToOpen);
  return mainWindow;
}

}  // namespace vorlux
