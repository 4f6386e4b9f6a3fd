/*
 * Drives the open command through the main window with scripted dialog answers and checks the
 * texts, views and stored paths it leaves behind. A good file fills the window; a damaged one
 * gives one loading message and empties it, yet its path is kept; a cancelled dialog reloads the
 * current file or, with none, leaves the window empty. The last tests replace the dialogs or the
 * picture work to make a call throw or a preview fail partway through the open.
 */
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QWindow>
#include <stdexcept>

#include "jpeg_fixtures.h"
#include "support/gated_picture_work.h"
#include "support/wait.h"
#include "view/picture_view.h"
#include "windows/guarded_application.h"
#include "windows/mouse_pointer.h"
#include "workflow_fixture.h"

namespace vorlux {

namespace {

const QString kTitle = QStringLiteral("  Vorlux Shw.verze - Optimalizace JPG a vUZE      ");
const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");
const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");

TEST_F(WorkflowTest, OpenShowsSizesCaptionAndPreview) {
  const QString path = openGoodPicture();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(w().controller().session().paths.source, path);
  EXPECT_EQ(w().windowTitle(), kTitle + path);
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("921654 b., 640 x 480"));
  EXPECT_EQ(w().ui.fileSizeLabel->text(),
            QStringLiteral("soubor = %1 b.").arg(QFileInfo(path).size()));
  // Computed from the settings the window shows rather than written as a number, which would tie
  // the test to one encoder's output.
  EXPECT_EQ(w().ui.compressedSizeLabel->text(),
            QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
  EXPECT_EQ(w().ui.previewView->picture()->width(), 640);
  EXPECT_EQ(w().ui.previewView->picture()->height(), 480);
  EXPECT_EQ(w().ui.sourceView->zoom(), 1);
  EXPECT_EQ(w().ui.previewView->zoom(), 1);
}

TEST_F(WorkflowTest, OpenDialogIsSetUpForPictures) {
  openGoodPicture();
  ASSERT_EQ(dialogs_.openSetups.size(), 1u);
  const FileDialogSetup& setup = dialogs_.openSetups[0];
  EXPECT_EQ(
      setup.filter,
      QStringLiteral("Soubor  *.JPG|*.JPG|Soubor  *.BMP|*.BMP|Soubor  *.PIC|*.PIC|Soubor  "
                     "*.TIF|*.TIF|Soubor  *.PCX|*.PCX|Soubor  *.TGA|*.TGA|Soubor  *.PNG|*.PNG|"));
  // With nothing opened yet, the dialog starts in the program folder.
  EXPECT_EQ(setup.initialPath, session().appFolder());
  EXPECT_TRUE(setup.fileMustExist);
  EXPECT_FALSE(setup.confirmOverwrite);
  EXPECT_TRUE(setup.defaultExtension.isEmpty());
}

TEST_F(WorkflowTest, OpenPathsFollowTheChosenFile) {
  const QString first = openGoodPicture();
  EXPECT_EQ(w().controller().session().paths.openDialog, first);
  EXPECT_EQ(w().controller().session().paths.saveDialog, first)
      << "the save dialog starts at the first opened file";
  // The first open moved both dialog paths away from the program folder; this second one may move
  // only the open dialog's.
  const QString second = writePicture(QStringLiteral("second.png"), 50, 40, "PNG");
  open(second);
  expectLoaded();
  EXPECT_EQ(dialogs_.openSetups.back().initialPath, first);
  EXPECT_EQ(w().controller().session().paths.openDialog, second);
  EXPECT_EQ(w().controller().session().paths.saveDialog, first)
      << "only replaced while it is still the program folder";
  // Rows are padded to a multiple of 4 bytes: 50 * 3 = 150 becomes 152, and 54 + 40 * 152 = 6134.
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("6134 b., 50 x 40"));
}

TEST_F(WorkflowTest, CzechNameWithSpaces) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Fotky z výletu")));
  const QString path =
      writePicture(QStringLiteral("Fotky z výletu/Žluťoučký kůň úpěl.jpg"), 640, 480);
  open(path);
  expectLoaded();
  EXPECT_EQ(w().windowTitle(), kTitle + path);
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("921654 b., 640 x 480"));
  EXPECT_EQ(w().ui.fileSizeLabel->text(),
            QStringLiteral("soubor = %1 b.").arg(QFileInfo(path).size()));
}

TEST_F(WorkflowTest, CaptionShowsTheFileNameAsItIs) {
  // Qt treats [*] in a window title as the place of the modified marker and removes it, so a name
  // holding it must be escaped for the caption.
  const QString path = writePicture(QStringLiteral("návrh [*] 2.jpg"), 32, 32);
  open(path);
  ASSERT_TRUE(session().isLoaded());
  ASSERT_NE(w().windowHandle(), nullptr);
  // Looks at the native window's title, since windowTitle() returns the text as it was set,
  // placeholder included.
  EXPECT_EQ(w().windowHandle()->title(), kTitle + path) << "no modified marker taken from the name";
}

TEST_F(WorkflowTest, PictureOfAnotherDepthIsShownAt24Bits) {
  QImage gray(64, 30, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table << qRgb(i, i, i);
  // The palette maps each index to the gray of the same value, so the 8-bit file has to be widened
  // to 24 bits on loading: 64 * 3 = 192 bytes a row, with no padding.
  gray.setColorTable(table);
  gray.fill(90);
  const QString path = dir_.filePath(QStringLiteral("gray.bmp"));
  ASSERT_TRUE(gray.save(path, "BMP"));
  open(path);
  expectLoaded();
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("5814 b., 64 x 30"));  // 54 + 30 * 192
}

TEST_F(WorkflowTest, DamagedFileGivesTheLoadingMessageAndAnEmptyWindow) {
  const QString good = writePicture(QStringLiteral("cut.jpg"), 640, 480);
  // Read before the file is opened again, because Truncate empties it.
  QByteArray bytes = readFile(good);
  QFile cut(good);
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Keeps the first 300 bytes, so the file still begins as a JPEG but ends far too early.
  cut.write(bytes.left(300));
  cut.close();
  for (const QString& path : {writeJunk(QStringLiteral("junk.jpg")), good}) {
    // Messages add up over the loop, so each round starts with an empty list.
    dialogs_.messages.clear();
    open(path);
    EXPECT_EQ(dialogs_.messages, QStringList{kLoad}) << path.toStdString();
    expectEmpty();
    // A failed open still records the file, so the next dialog starts from it.
    EXPECT_EQ(w().controller().session().paths.source, path);
    EXPECT_EQ(w().controller().session().paths.openDialog, path);
  }
}

// The window loads through the same decoder as vorlux-cli: hostile headers
// are refused there from their markers, and the window ends as after any
// failed load, never half-updated with the new file.
TEST_F(WorkflowTest, DamagedOrHostileFileWhileLoadedEmptiesTheWindow) {
  using jpeg_fixtures::handMadeJpeg;
  const struct {
    const char* name;
    // No bytes means that the junk file is written instead.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"junk.png", {}},
      {"999 scans.jpg", handMadeJpeg(16000, 16000, jpeg_fixtures::kProgressive, 999, 16)},
      {"header only.jpg", handMadeJpeg(16000, 16000, jpeg_fixtures::kProgressive, 1, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round needs a loaded picture again, as the one before ended with an empty window.
    openGoodPicture();
    dialogs_.messages.clear();
    const QString name = QString::fromUtf8(c.name), path = dir_.filePath(name);
    if (c.bytes.empty())
      writeJunk(name);
    else
      ASSERT_TRUE(jpeg_fixtures::writeFile(path, c.bytes));
    open(path);
    EXPECT_EQ(dialogs_.messages, QStringList{kLoad});
    expectEmpty();
  }
}

TEST_F(WorkflowTest, CancelledFirstOpenLeavesAnEmptyWindowWithoutMessage) {
  // An empty answer stands for a cancelled dialog.
  open(QString());
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectEmpty(false);
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("0")) << "as at start-up";
  EXPECT_TRUE(w().controller().session().paths.source.isEmpty());
  EXPECT_TRUE(w().controller().session().paths.openDialog.isEmpty());
  EXPECT_TRUE(w().controller().session().paths.saveDialog.isEmpty());
  // The next open works as at start-up.
  openGoodPicture();
}

TEST_F(WorkflowTest, CancelWhileLoadedReloadsTheSameFile) {
  const QString path = openGoodPicture();
  dialogs_.inputAnswers.push_back(QStringLiteral("100"));
  w().ui.resizeByWidthAction->trigger();
  w().setMagnification(2);
  w().ui.previewView->zoomTo(4);
  settle();
  // Makes sure the picture really differs from the file, so that the reload below has something to
  // undo.
  ASSERT_EQ(session().source()->width(), 100);
  open(QString());
  expectLoaded();
  EXPECT_EQ(w().controller().session().paths.source, path);
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("921654 b., 640 x 480"));
  EXPECT_EQ(w().ui.sourceView->zoom(), 1);
  EXPECT_EQ(w().ui.previewView->zoom(), 1);
  EXPECT_EQ(w().ui.previewView->picture()->width(), 640);
}

TEST_F(WorkflowTest, OpenAfterAResetWorks) {
  open(writeJunk(QStringLiteral("junk.jpg")));
  expectEmpty();
  const QString junkPath = w().controller().session().paths.source;
  const QString good = writePicture(QStringLiteral("after.jpg"), 640, 480);
  open(good);
  expectLoaded();
  EXPECT_EQ(dialogs_.openSetups.back().initialPath, junkPath);
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("921654 b., 640 x 480"));
}

// A dialog that fails by raising rather than answering.
class FailingDialogs : public ScriptedDialogs {
 public:
  QString openFile(const FileDialogSetup&) override { throw std::runtime_error("dialog failed"); }
  QString saveFile(const FileDialogSetup&) override { throw std::runtime_error("dialog failed"); }
};

TEST(FileMenuFrame, FailureRaisedByACallIsReportedOnceAndTheProgramGoesOn) {
  auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  std::vector<std::string> reports;
  // The reporter refers to the local list, so it is taken off again at the end of the test.
  app->setReporter([&](const std::string& what) { reports.push_back(what); });
  // The count belongs to the application and may hold failures of earlier tests, so only the rise
  // by one matters.
  const int before = app->unexpectedFailures();
  FailingDialogs dialogs;
  MainWindow window(dialogs, MainWindowContext{QStringLiteral("/tmp/"), {}, nullptr, nullptr});
  window.show();
  // From the event loop, as a menu choice comes.
  QMetaObject::invokeMethod(window.ui.openAction, &QAction::trigger, Qt::QueuedConnection);
  EXPECT_TRUE(waitUntil([&] { return app->unexpectedFailures() == before + 1; }));
  EXPECT_EQ(reports, std::vector<std::string>{"dialog failed"});
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(window.controller().session().isLoaded());
  // The hourglass must be gone although the command was left by an exception.
  EXPECT_FALSE(mouse_pointer::isHourglass());
  // Later events are handled as usual.
  bool handled = false;
  QMetaObject::invokeMethod(
      &window, [&] { handled = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(waitUntil([&] { return handled; }));
  app->setReporter(nullptr);
}

class FailingPreviewTest : public WorkflowTest {
 protected:
  // Gives the window picture work whose compression can be made to fail on demand.
  std::shared_ptr<PictureWork> pictureWork() override { return work_; }
  std::shared_ptr<GatedPictureWork> work_ = std::make_shared<GatedPictureWork>();
};

TEST_F(FailingPreviewTest, PreviewFailingDuringTheOpenEndsItEmpty) {
  work_->failCompression = true;
  open(writePicture(QStringLiteral("p.jpg"), 640, 480));
  // The compression message shows that reading went well and only the preview failed.
  EXPECT_EQ(dialogs_.messages, QStringList{kCompress});
  expectEmpty();
}

}  // namespace

}  // namespace vorlux
