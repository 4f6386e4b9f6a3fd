#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include "imaging/allocator_tuning.h"
#include "main_window/ffrm.h"
#include "main_window/user_dialogs.h"
#include "startup/startup_sequence.h"
#include "startup/ufrm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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
  environment.showModal = [](UFrm& window) { window.exec(); };

  QtUserDialogs dialogs;
  std::unique_ptr<FFRm> mainWindow = Main(dialogs, environment);
  app.exec();
  return 0;
}
