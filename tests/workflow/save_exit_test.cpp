/*
 * Drives Save As and Exit through the menu actions and checks the dialog setup, the written bytes
 * and the paths the session remembers. Each save queues its dialog answer, triggers the action and
 * settles, so the file can be read straight afterwards. The bytes are compared with a separate
 * encoding of the session's source under the settings shown, and the JPEG header is probed for
 * size and sampling. Failed and cancelled saves must leave the window usable, but a failed one
 * changes the remembered path and a cancelled one does not.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>

#include "jpeg_probe.h"
#include "view/picture_view.h"
#include "workflow_fixture.h"

namespace vorlux {

namespace {

const QString kSave = QStringLiteral(" Došlo k chybě při ukládání souboru !");

class SaveTest : public WorkflowTest {
 protected:
  // File menu, Save As, with the dialog answering `path`; waits for the save.
  void saveAs(const QString& path) {
    dialogs_.saveAnswers.push_back(path);
    w().ui.saveAsAction->trigger();
    settle();
  }
  // What the preview compresses into for the settings shown now.
  QByteArray previewBytes() {
    // Encodes anew from the session's source, so a picture must be loaded, and the controls must
    // still stand as they did at the save.
    const std::vector<uint8_t> bytes = expectedJpeg(settingsShown());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
  }
};

TEST_F(SaveTest, SaveDialogIsSetUpForJpeg) {
  const QString opened = openGoodPicture();
  // An empty answer stands for a cancelled dialog; the setup is recorded all the same.
  saveAs(QString());
  ASSERT_EQ(dialogs_.saveSetups.size(), 1u);
  const FileDialogSetup& setup = dialogs_.saveSetups[0];
  EXPECT_EQ(setup.filter, QStringLiteral("Soubor  *.JPG|*.JPG"));
  EXPECT_EQ(setup.defaultExtension, QStringLiteral("JPG"));
  EXPECT_TRUE(setup.confirmOverwrite);
  EXPECT_FALSE(setup.fileMustExist);
  // Before the first save the dialog starts from the opened file.
  EXPECT_EQ(setup.initialPath, opened);
}

struct SaveCase {
  // Index into subsamplingOptions, and also part of the file name.
  int option;  // -1: keep the start-up mode
  bool gray;
  int components;
  // Sampling factors expected for the first component of the file.
  int lumaH, lumaV;
};

class SavedFileTest : public SaveTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavedFileTest, FileHoldsWhatThePreviewShows) {
  openGoodPicture();
  if (GetParam().option >= 0) {
    // Another option is checked first, because checking a button that is already on signals no
    // change. Option 0 goes by way of 1, the others by way of 0.
    w().ui.subsamplingOptions[GetParam().option == 0 ? 1 : 0]->setChecked(true);
    w().ui.subsamplingOptions[GetParam().option]->setChecked(true);
  }
  w().ui.grayscaleBox->setChecked(GetParam().gray);
  settle();
  w().ui.chrominanceBar->setValue(70);
  settle();
  const QString target = dir_.filePath(QStringLiteral("výsledek %1.JPG").arg(GetParam().option));
  saveAs(target);

  EXPECT_TRUE(dialogs_.messages.isEmpty());
  const QByteArray file = readFile(target);
  ASSERT_FALSE(file.isEmpty());
  // Ties three things together: the size in the label, the file on disk and, on the next line, the
  // bytes of a fresh encoding.
  EXPECT_EQ(QStringLiteral("%1 b.").arg(file.size()), w().ui.compressedSizeLabel->text());
  EXPECT_EQ(file, previewBytes());
  const JpegFrame frame = probeJpeg(file);
  ASSERT_TRUE(frame.valid);
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 480);
  ASSERT_EQ(static_cast<int>(frame.components.size()), GetParam().components);
  EXPECT_EQ(frame.components[0].h, GetParam().lumaH);
  EXPECT_EQ(frame.components[0].v, GetParam().lumaV);
  EXPECT_EQ(w().controller().session().paths.save, target);
  EXPECT_EQ(w().controller().session().paths.saveDialog, target);
  expectLoaded();
}

INSTANTIATE_TEST_SUITE_P(Settings, SavedFileTest,
                         ::testing::Values(SaveCase{-1, false, 3, 2, 2},
                                           SaveCase{0, false, 3, 1, 1}, SaveCase{1, false, 3, 2, 1},
                                           SaveCase{3, false, 3, 1, 2},
                                           SaveCase{-1, true, 1, 1, 1}));

TEST_F(SaveTest, ResampledPictureIsSavedAtItsNewSize) {
  openGoodPicture();
  // The two answers are taken in order, width first and then height.
  dialogs_.inputAnswers.push_back(QStringLiteral("200"));
  dialogs_.inputAnswers.push_back(QStringLiteral("150"));
  w().ui.resizeBothAction->trigger();
  settle();
  const QString target = dir_.filePath(QStringLiteral("small.JPG"));
  saveAs(target);
  const JpegFrame frame = probeJpeg(readFile(target));
  EXPECT_EQ(frame.width, 200);
  EXPECT_EQ(frame.height, 150);
}

TEST_F(SaveTest, FailedSaveKeepsTheWindowLoaded) {
  openGoodPicture();
  const QString labels = w().ui.sourceSizeLabel->text() + w().ui.compressedSizeLabel->text() +
                         w().ui.fileSizeLabel->text();
  // The folder does not exist, so the file cannot be created.
  const QString target = dir_.filePath(QStringLiteral("chybí složka/out.JPG"));
  saveAs(target);
  EXPECT_EQ(dialogs_.messages, QStringList{kSave});
  expectLoaded();
  EXPECT_EQ(w().ui.sourceSizeLabel->text() + w().ui.compressedSizeLabel->text() +
                w().ui.fileSizeLabel->text(),
            labels);
  EXPECT_FALSE(QFileInfo::exists(target));
  // Both paths take the new target although the save failed.
  EXPECT_EQ(w().controller().session().paths.save, target);
  EXPECT_EQ(w().controller().session().paths.saveDialog, target);
  // Another target works at once.
  const QString good = dir_.filePath(QStringLiteral("out.JPG"));
  saveAs(good);
  // Still the one message from the failed save.
  EXPECT_EQ(dialogs_.messages.size(), 1);
  EXPECT_TRUE(QFileInfo(good).size() > 0);
}

TEST_F(SaveTest, CancelledSaveWritesNothing) {
  openGoodPicture();
  const QString target = dir_.filePath(QStringLiteral("first.JPG"));
  saveAs(target);
  const QByteArray saved = readFile(target);
  ASSERT_FALSE(saved.isEmpty());
  // Makes the preview differ from the saved file, so an unwanted write would change the bytes
  // compared below.
  w().ui.chrominanceBar->setValue(200);
  settle();  // the next save would differ
  saveAs(QString());
  EXPECT_EQ(readFile(target), saved);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(w().controller().session().paths.save, target);
  EXPECT_EQ(w().controller().session().paths.saveDialog, target);
  // The next dialog starts at the last saved target, no longer at the opened picture.
  EXPECT_EQ(dialogs_.saveSetups.back().initialPath, target);
}

TEST_F(SaveTest, CancelledFirstSaveWritesNothing) {
  openGoodPicture();
  // Taken after the opening, so the list already holds the test picture.
  const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
  saveAs(QString());
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), before);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_TRUE(w().controller().session().paths.save.isEmpty());
  expectLoaded();
}

TEST_F(WorkflowTest, ExitClosesWithoutAQuestion) {
  openGoodPicture();
  w().ui.exitAction->trigger();
  // The window is closed but not destroyed before TearDown, so its controller and views can still
  // be asked.
  settle();
  EXPECT_FALSE(w().isVisible());
  EXPECT_FALSE(w().ui.sourceView->hasPicture());
  EXPECT_FALSE(w().ui.previewView->hasPicture());
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_TRUE(dialogs_.saveSetups.empty());
}

}  // namespace

}  // namespace vorlux
