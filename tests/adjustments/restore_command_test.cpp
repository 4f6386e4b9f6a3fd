/*
 * Checks the Edit menu's restore item, which reads the picture from its file again after a resize.
 * With the file intact, the size, texts and zoom return to their state after opening. With the
 * file deleted or overwritten, one load message appears and the window is emptied, yet the chosen
 * background stays.
 */
#include <QAction>
#include <QFile>

#include "adjustment_fixture.h"

namespace vorlux {

namespace {

// The leading blank is part of the expected text, because the messages are compared exactly.
const QString kLoadingFailed = QStringLiteral(" Došlo k chybě při nahrávání souboru !");

TEST_F(AdjustmentTest, RestoreBringsAnEightBitPictureBackAtTwentyFourBits) {
  const QString path = writePicture("paleta.bmp", 120, 80, QImage::Format_Indexed8);
  ASSERT_NO_FATAL_FAILURE(open(path));
  const QString fileSize = label(window().ui.fileSizeLabel);
  const QString openedSizeText = label(window().ui.sourceSizeLabel);
  edit(resizeItem(1), {"40"});
  // Height 40 of 120 x 80 halves both sides, so the restore has a visible change to undo.
  ASSERT_EQ(size(0), QSize(60, 40));
  zoom(1);

  edit(resizeItem(3), {});

  EXPECT_EQ(size(0), QSize(120, 80));
  // The text includes the byte count, so a restore that kept the palette depth would show a
  // different number.
  EXPECT_EQ(label(window().ui.sourceSizeLabel), openedSizeText) << "the same text as after opening";
  EXPECT_EQ(label(window().ui.sourceSizeLabel), expectedSourceSizeText());
  EXPECT_EQ(label(window().ui.fileSizeLabel), fileSize);
  EXPECT_EQ(size(1), QSize(120, 80));
  EXPECT_EQ(view(0).zoom(), 1);
  EXPECT_EQ(view(1).zoom(), 1);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

struct LostFileCase {
  const char* name;
  // Both cases must end alike: a missing file and an unreadable one are each reported as a failed
  // load.
  bool remove;  // else overwritten with garbage
};

class RestoreFromLostFile : public AdjustmentTest,
                            public ::testing::WithParamInterface<LostFileCase> {};

TEST_P(RestoreFromLostFile, ReportsTheLoadAndEmptiesTheWindow) {
  const QString path = writePicture("ztracený.png", 64, 48);
  ASSERT_NO_FATAL_FAILURE(open(path));
  // Chosen before the failure so that the checks below can tell a kept background from one that
  // was reset.
  window().chooseBackground(0);
  // The resized picture is still in memory when its file is lost; the restore must not fall back
  // on it.
  edit(resizeItem(0), {"32"});
  ASSERT_EQ(size(0), QSize(32, 24));
  if (GetParam().remove) {
    ASSERT_TRUE(QFile::remove(path));
  } else {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(5000, '\x5a'));
  }

  edit(resizeItem(3), {});

  // Comparing the whole list also rules out a second message from a later step of the failed
  // restore.
  EXPECT_EQ(dialogs_.messages, QStringList{kLoadingFailed});
  EXPECT_FALSE(view(0).hasPicture());
  EXPECT_FALSE(view(0).isVisible());
  EXPECT_FALSE(view(1).isVisible());
  EXPECT_EQ(label(window().ui.sourceSizeLabel), QString());
  EXPECT_EQ(label(window().ui.compressedSizeLabel), QString());
  EXPECT_EQ(label(window().ui.fileSizeLabel), QString());
  EXPECT_FALSE(window().ui.editMenu->isEnabled());
  EXPECT_FALSE(window().ui.magnificationMenu->isEnabled());
  EXPECT_FALSE(mouse_pointer::isHourglass());
  EXPECT_EQ(window().backColour(), 0x00FFFFFFu) << "the background survives the reset";
  EXPECT_TRUE(window().ui.colourActions[0]->isChecked());

  // Reached anyway, the commands leave the empty window alone.
  edit(resizeItem(0), {"10"});
  zoom(1);
  EXPECT_FALSE(view(0).hasPicture());
  // Still the one message from the restore: neither command adds another on the empty window.
  EXPECT_EQ(dialogs_.messages.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreFromLostFile,
                         ::testing::Values(LostFileCase{"Deleted", true},
                                           LostFileCase{"Garbage", false}),
                         [](const ::testing::TestParamInfo<LostFileCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace

}  // namespace vorlux
