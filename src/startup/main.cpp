#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include "imaging/io/native_path.h"
#include "imaging/memory/allocator_tuning.h"
#include "startup/startup_sequence.h"
#include "windows/guarded_application.h"
#include "windows/qt_user_dialogs.h"
#include "windows/startup_window.h"

int main(int argc, char** argv) {
  vorlux::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vorlux"));
  vorlux::tuneAllocator();

  // The standard dialogs (file dialogs, message boxes) speak Czech like the rest.
  QTranslator qtTranslator;
  if (qtTranslator.load(QStringLiteral("qtbase_cs"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslator);
  }
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));

  vorlux::StartupEnvironment environment;
  environment.executableFolder = QCoreApplication::applicationDirPath();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    environment.availablePixels = screen->availableGeometry();
  }
  environment.showModal = [](vorlux::StartupWindow& window) { window.exec(); };
  // "vorlux FILE": the file opens after the start-up window, as File, Open would open it.
  // Its name straight from argv (the application has taken its own options
  // out): Qt's decoding would lose the bytes of a name that is not UTF-8.
  if (argc > 1) environment.fileToOpen = vorlux::absolutePath(vorlux::pathFromNative(argv[1]));

  vorlux::QtUserDialogs dialogs;
  std::unique_ptr<vorlux::MainWindow> mainWindow = vorlux::runStartup(dialogs, environment);
  const int status = app.exec();
  mainWindow.reset();
  return status;
}
