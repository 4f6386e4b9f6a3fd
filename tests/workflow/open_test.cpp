#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QWindow>
#include <stdexcept>

#include "imaging/view/imaging_view.h"
#include "main_window/mouse_pointer.h"
#include "startup/app_state.h"
#include "workflow_fixture.h"

namespace {

const QString kTitle = QStringLiteral("  Vorlux Shw.verze - Optimalizace JPG a vUZE      ");
const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");
const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");

TEST_F(WorkflowTest, OpenShowsSizesCaptionAndPreview) {
  const QString path = openGoodPicture();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(w().SourcePath, path);
  EXPECT_EQ(w().windowTitle(), kTitle + path);
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("921654 b., 640 x 480"));
  EXPECT_EQ(w().Label1[4]->text(), QStringLiteral("soubor = %1 b.").arg(QFileInfo(path).size()));
  EXPECT_EQ(w().Label1[3]->text(), QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
  EXPECT_EQ(w().XObr[1]->ImageWidth(), 640);
  EXPECT_EQ(w().XObr[1]->ImageHeight(), 480);
  EXPECT_EQ(w().XObr[0]->zoom(), 1.0f);
  EXPECT_EQ(w().XObr[1]->zoom(), 1.0f);
}

TEST_F(WorkflowTest, OpenDialogIsSetUpForPictures) {
  openGoodPicture();
  ASSERT_EQ(dialogs_.openSetups.size(), 1u);
  const FileDialogSetup& setup = dialogs_.openSetups[0];
  EXPECT_EQ(
      setup.filter,
      QStringLiteral("Soubor  *.JPG|*.JPG|Soubor  *.BMP|*.BMP|Soubor  *.PIC|*.PIC|Soubor  "
                     "*.TIF|*.TIF|Soubor  *.PCX|*.PCX|Soubor  *.TGA|*.TGA|Soubor  *.PNG|*.PNG|"));
  EXPECT_EQ(setup.initialPath, Startup::AppFolder);
  EXPECT_TRUE(setup.fileMustExist);
  EXPECT_FALSE(setup.confirmOverwrite);
  EXPECT_TRUE(setup.defaultExtension.isEmpty());
}

TEST_F(WorkflowTest, OpenPathsFollowTheChosenFile) {
  const QString first = openGoodPicture();
  EXPECT_EQ(w().OpenDialogPath, first);
  EXPECT_EQ(w().SaveDialogPath, first) << "the save dialog starts at the first opened file";
  const QString second = writePicture(QStringLiteral("second.png"), 50, 40, "PNG");
  open(second);
  expectLoaded();
  EXPECT_EQ(dialogs_.openSetups.back().initialPath, first);
  EXPECT_EQ(w().OpenDialogPath, second);
  EXPECT_EQ(w().SaveDialogPath, first) << "only replaced while it is still the program folder";
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("6134 b., 50 x 40"));
}

TEST_F(WorkflowTest, CzechNameWithSpaces) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Fotky z výletu")));
  const QString path =
      writePicture(QStringLiteral("Fotky z výletu/Žluťoučký kůň úpěl.jpg"), 640, 480);
  open(path);
  expectLoaded();
  EXPECT_EQ(w().windowTitle(), kTitle + path);
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("921654 b., 640 x 480"));
  EXPECT_EQ(w().Label1[4]->text(), QStringLiteral("soubor = %1 b.").arg(QFileInfo(path).size()));
}

TEST_F(WorkflowTest, CaptionShowsTheFileNameAsItIs) {
  const QString path = writePicture(QStringLiteral("návrh [*] 2.jpg"), 32, 32);
  open(path);
  ASSERT_TRUE(Startup::ImageLoaded);
  ASSERT_NE(w().windowHandle(), nullptr);
  EXPECT_EQ(w().windowHandle()->title(), kTitle + path) << "no modified marker taken from the name";
}

TEST_F(WorkflowTest, PictureOfAnotherDepthIsShownAt24Bits) {
  QImage gray(64, 30, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table << qRgb(i, i, i);
  gray.setColorTable(table);
  gray.fill(90);
  const QString path = dir_.filePath(QStringLiteral("gray.bmp"));
  ASSERT_TRUE(gray.save(path, "BMP"));
  open(path);
  expectLoaded();
  EXPECT_EQ(w().XObr[0]->BitsPerPixel(), 24);
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("5814 b., 64 x 30"));  // 54 + 30 * 192
}

TEST_F(WorkflowTest, DamagedFileGivesTheLoadingMessageAndAnEmptyWindow) {
  const QString good = writePicture(QStringLiteral("cut.jpg"), 640, 480);
  QByteArray bytes = readFile(good);
  QFile cut(good);
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
  cut.write(bytes.left(300));
  cut.close();
  for (const QString& path : {writeJunk(QStringLiteral("junk.jpg")), good}) {
    dialogs_.messages.clear();
    open(path);
    EXPECT_EQ(dialogs_.messages, QStringList{kLoad}) << path.toStdString();
    expectEmpty();
    EXPECT_EQ(w().SourcePath, path);
    EXPECT_EQ(w().OpenDialogPath, path);
  }
}

TEST_F(WorkflowTest, DamagedFileWhileLoadedEmptiesTheWindow) {
  openGoodPicture();
  open(writeJunk(QStringLiteral("junk.png")));
  EXPECT_EQ(dialogs_.messages, QStringList{kLoad});
  expectEmpty();
}

TEST_F(WorkflowTest, CancelledFirstOpenLeavesAnEmptyWindowWithoutMessage) {
  open(QString());
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectEmpty(false);
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("0")) << "as at start-up";
  EXPECT_TRUE(w().SourcePath.isEmpty());
  EXPECT_TRUE(w().OpenDialogPath.isEmpty());
  EXPECT_TRUE(w().SaveDialogPath.isEmpty());
  // The next open works as at start-up.
  openGoodPicture();
}

TEST_F(WorkflowTest, CancelWhileLoadedReloadsTheSameFile) {
  const QString path = openGoodPicture();
  w().XObr[0]->ResizeImage(100, 100);
  w().XObr[0]->ZoomTo(2.0f);
  w().XObr[1]->ZoomTo(4.0f);
  open(QString());
  expectLoaded();
  EXPECT_EQ(w().SourcePath, path);
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("921654 b., 640 x 480"));
  EXPECT_EQ(w().XObr[0]->zoom(), 1.0f);
  EXPECT_EQ(w().XObr[1]->zoom(), 1.0f);
  EXPECT_EQ(w().XObr[1]->ImageWidth(), 640);
}

TEST_F(WorkflowTest, OpenAfterAResetWorks) {
  open(writeJunk(QStringLiteral("junk.jpg")));
  expectEmpty();
  const QString junkPath = w().SourcePath;
  const QString good = writePicture(QStringLiteral("after.jpg"), 640, 480);
  open(good);
  expectLoaded();
  EXPECT_EQ(dialogs_.openSetups.back().initialPath, junkPath);
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("921654 b., 640 x 480"));
}

// A dialog that fails by raising rather than answering.
class FailingDialogs : public ScriptedDialogs {
 public:
  QString openFile(const FileDialogSetup&) override { throw std::runtime_error("dialog failed"); }
  QString saveFile(const FileDialogSetup&) override { throw std::runtime_error("dialog failed"); }
};

TEST(FileMenuFrame, FailureRaisedByACallEndsTheCommandSilently) {
  FailingDialogs dialogs;
  Startup::ImageLoaded = false;
  FFRm window(dialogs);
  for (int index : {0, 1}) window.ZZB_Click(index);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_FALSE(Startup::ImageLoaded);
  EXPECT_FALSE(MousePointer::isHourglass());
}

TEST_F(WorkflowTest, PreviewFailingDuringTheOpenEndsItEmpty) {
  const QString path = writePicture(QStringLiteral("p.jpg"), 640, 480);
  // Runs at the preview's yield: view 1 then reports a failed load.
  QMetaObject::invokeMethod(
      &w(), [this] { w().XObr[1]->LoadFromBuffer({}); }, Qt::QueuedConnection);
  open(path);
  EXPECT_EQ(dialogs_.messages, QStringList{kCompress});
  expectEmpty();
}

TEST_F(WorkflowTest, PictureDroppedDuringThePreviewEndsTheOpenEmpty) {
  const QString path = writePicture(QStringLiteral("p.jpg"), 640, 480);
  QMetaObject::invokeMethod(
      &w(), [this] { w().XObr[0]->SetSourceFile(QString()); }, Qt::QueuedConnection);
  open(path);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectEmpty();
}

TEST_F(WorkflowTest, OtherFileMenuIndexesDoNothing) {
  for (int index : {3, -1, 100}) w().ZZB_Click(index);
  EXPECT_TRUE(dialogs_.openSetups.empty());
  EXPECT_TRUE(dialogs_.saveSetups.empty());
  EXPECT_TRUE(w().isVisible());
}

}  // namespace
