/*
 * Runs the whole start-up sequence with scripted dialogs and a callback in place of the modal
 * start-up window. The callback runs inside runStartup, which makes it the one point where the
 * main window can be observed before it is shown; what it sees is kept in locals and checked after
 * runStartup returns. The second group of tests passes a file to open, sound or damaged, and waits
 * for the controller to become idle before looking at the session, the messages and the title.
 */
#include "startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/main_controller.h"
#include "support/qstring_printer.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"
#include "windows/main_window.h"
#include "windows/startup_window.h"

namespace vorlux {

namespace {

// Qt lists hidden top-level widgets too, so this finds the main window before it is shown. It
// returns null when there is none.
MainWindow* findMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<MainWindow*>(widget)) return window;
  }
  return nullptr;
}

// Hidden windows count as well, so zero means that the start-up window is destroyed and not merely
// hidden.
int countStartupWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    count += qobject_cast<StartupWindow*>(widget) != nullptr;
  return count;
}

// What the main window looked like while the start-up window was up.
struct SeenDuringStartup {
  // The flags start at the opposite of what the test expects, so a callback that never runs fails
  // the test instead of passing it unnoticed.
  bool mainWindowExists = false;
  bool mainWindowVisible = true;
  int chrominance = 0;
  int luminance = 0;
  QString openDialogPath;
  QPoint startupPosition;
  bool startupHiddenByOk = false;
};

TEST(StartupSequence, LoadsTheMainWindowBeforeTheStartupWindowAndShowsItAfter) {
  ScriptedDialogs dialogs;
  SeenDuringStartup seen;
  StartupEnvironment environment;
  // Given without a trailing slash; the session's folder is expected to end in one.
  environment.executableFolder = QStringLiteral("/opt/Vorlux – programy");
  // A work area below a 50-pixel top bar and right of a 100-pixel side bar.
  environment.availablePixels = QRect(100, 50, 1200, 800);
  environment.showModal = [&](StartupWindow& startupWindow) {
    MainWindow* mainWindow = findMainWindow();
    seen.mainWindowExists = mainWindow != nullptr;
    if (mainWindow) {
      seen.mainWindowVisible = mainWindow->isVisible();
      seen.chrominance = mainWindow->ui.chrominanceBar->value();
      seen.luminance = mainWindow->ui.luminanceBar->value();
      seen.openDialogPath = mainWindow->controller().session().paths.openDialog;
    }
    // Read before show(), so this is the position set by the start-up code and not one adjusted by
    // the window system.
    seen.startupPosition = startupWindow.pos();
    startupWindow.show();
    // click() runs the connected slots before it returns, so the next line already sees their
    // effect.
    startupWindow.okButton()->click();
    seen.startupHiddenByOk = !startupWindow.isVisible();
  };

  std::unique_ptr<MainWindow> mainWindow = runStartup(dialogs, environment);
  const QString appFolder = QStringLiteral("/opt/Vorlux – programy/");
  EXPECT_EQ(mainWindow->controller().session().appFolder(), appFolder);
  EXPECT_FALSE(mainWindow->controller().session().isLoaded());

  ASSERT_TRUE(seen.mainWindowExists);
  EXPECT_FALSE(seen.mainWindowVisible);
  EXPECT_EQ(seen.chrominance, 35);
  EXPECT_EQ(seen.luminance, 25);
  EXPECT_EQ(seen.openDialogPath, appFolder);
  // 732 x 545 pixels centred: (18000 - 10980) / 2 + 1500 = 5010 twips, 334 pixels;
  // (12000 - 8175) / 2 + 750 = 2662 twips, 177 pixels.
  EXPECT_EQ(seen.startupPosition, QPoint(334, 177));
  EXPECT_TRUE(seen.startupHiddenByOk);

  ASSERT_TRUE(mainWindow);
  EXPECT_TRUE(mainWindow->isVisible());
  EXPECT_EQ(countStartupWindows(), 0);
  mainWindow->close();
}

// "vorlux FILE": the file opens after the start-up window as File, Open would
// open it, with the same texts and the same message on failure.
struct ArgumentCase {
  const char* name;
  bool damaged;
};

class FileArgument : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(FileArgument, OpensAfterTheStartupWindowLikeTheOpenCommand) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("z příkazové řádky.png"));
  if (GetParam().damaged) {
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(3000, '\x5a'));
  } else {
    QImage picture(120, 80, QImage::Format_RGB888);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path));
  }
  ScriptedDialogs dialogs;
  // Starts as true so that the check below fails if the callback is never run.
  bool mainWindowShownDuringStartup = true;
  StartupEnvironment environment;
  environment.executableFolder = folder.path();
  environment.availablePixels = QRect(0, 0, 1280, 1024);
  environment.fileToOpen = path;
  environment.showModal = [&](StartupWindow& startupWindow) {
    mainWindowShownDuringStartup = findMainWindow()->isVisible();
    startupWindow.okButton()->click();
  };

  std::unique_ptr<MainWindow> window = runStartup(dialogs, environment);
  EXPECT_FALSE(mainWindowShownDuringStartup);
  // The file may still be loading when runStartup returns. Handling events until the controller is
  // idle lets the result arrive before the session is read.
  EXPECT_TRUE(waitUntil([&] { return window->controller().isIdle(); }));
  const Session& session = window->controller().session();
  // Checked for both cases: the source path is kept even when loading fails.
  EXPECT_EQ(session.paths.source, path);
  // The path came from the environment, so no open dialog may have been asked for.
  EXPECT_TRUE(dialogs.openSetups.empty());
  // The trailing spaces matter: after a successful load the path follows them directly, and after
  // a failure the title stays exactly this.
  const QString title = QStringLiteral("  Vorlux Shw.verze - Optimalizace JPG a vUZE      ");
  if (GetParam().damaged) {
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral(" Došlo k chybě při nahrávání souboru !")});
    EXPECT_FALSE(session.isLoaded());
    EXPECT_EQ(window->windowTitle(), title);
  } else {
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(session.isLoaded());
    EXPECT_EQ(window->windowTitle(), title + path);
    // The pixels take 120 x 80 x 3 = 28800 bytes, and the size shown is 54 more. It is not the
    // size of the PNG on disk, which is far smaller for a single colour.
    EXPECT_EQ(window->ui.sourceSizeLabel->text(), QStringLiteral("28854 b., 120 x 80"));
  }
  window->close();
}

// The case names become part of the test names, so they may hold only characters GoogleTest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Files, FileArgument,
                         ::testing::Values(ArgumentCase{"Picture", false},
                                           ArgumentCase{"Damaged", true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

}  // namespace vorlux
