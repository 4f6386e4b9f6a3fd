#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include "imaging/allocator_tuning.h"
#include "startup/startup_sequence.h"
#include "windows/guarded_application.h"
#include "windows/qt_user_dialogs.h"
#include "windows/startup_window.h"

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vorlux"));
  vorlux::tuneAllocator();

  // The standard dialogs (file dialogs, message boxes) speak Czech like the rest.
  QTranslator qtTranslator;
  if (qtTranslator.load(QStringLiteral("qtbase_cs"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslator);
  }
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));

  StartupEnvironment environment;
  environment.executableFolder = QCoreApplication::applicationDirPath();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    environment.availablePixels = screen->availableGeometry();
  }
  environment.showModal = [](StartupWindow& window) { window.exec(); };
  // "vorlux FILE": the file opens after the start-up window, as File, Open would open it.
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1) environment.fileToOpen = QFileInfo(arguments.at(1)).absoluteFilePath();

  QtUserDialogs dialogs;
  std::unique_ptr<MainWindow> mainWindow = runStartup(dialogs, environment);
  const int status = app.exec();
  mainWindow.reset();
  return status;
}
