#include <QAction>
#include <QFile>

#include "adjustment_fixture.h"

namespace {

const QString kLoadingFailed = QStringLiteral(" Došlo k chybě při nahrávání souboru !");

TEST_F(AdjustmentTest, RestoreBringsAnEightBitPictureBackAtTwentyFourBits) {
  const QString path = writePicture("paleta.bmp", 120, 80, QImage::Format_Indexed8);
  ASSERT_NO_FATAL_FAILURE(open(path));
  const QString fileSize = label(4);
  const QString openedSizeText = label(2);
  edit(1, {"40"});
  ASSERT_EQ(size(0), QSize(60, 40));
  window().ZZD_Click(1);

  edit(3, {});

  EXPECT_EQ(size(0), QSize(120, 80));
  EXPECT_EQ(view(0).BitsPerPixel(), 24);
  EXPECT_EQ(label(2), openedSizeText) << "the same text as after opening";
  EXPECT_EQ(label(2), expectedSourceSizeText());
  EXPECT_EQ(label(4), fileSize);
  EXPECT_EQ(size(1), QSize(120, 80));
  EXPECT_EQ(view(0).zoom(), 1.0f);
  EXPECT_EQ(view(1).zoom(), 1.0f);
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_FALSE(MousePointer::isHourglass());
}

struct LostFileCase {
  const char* name;
  bool remove;  // else overwritten with garbage
};

class RestoreFromLostFile : public AdjustmentTest,
                            public ::testing::WithParamInterface<LostFileCase> {};

TEST_P(RestoreFromLostFile, ReportsTheLoadAndEmptiesTheWindow) {
  const QString path = writePicture("ztracený.png", 64, 48);
  ASSERT_NO_FATAL_FAILURE(open(path));
  window().ZZF_Click(0);
  edit(0, {"32"});
  ASSERT_EQ(size(0), QSize(32, 24));
  if (GetParam().remove) {
    ASSERT_TRUE(QFile::remove(path));
  } else {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(5000, '\x5a'));
  }

  edit(3, {});

  EXPECT_EQ(dialogs_.messages, QStringList{kLoadingFailed});
  EXPECT_TRUE(view(0).bitmap().isNull());
  EXPECT_FALSE(view(0).isVisible());
  EXPECT_FALSE(view(1).isVisible());
  EXPECT_EQ(label(2), QString());
  EXPECT_EQ(label(3), QString());
  EXPECT_EQ(label(4), QString());
  EXPECT_FALSE(window().ZZA[1]->isEnabled());
  EXPECT_FALSE(window().ZZA[2]->isEnabled());
  EXPECT_FALSE(MousePointer::isHourglass());
  EXPECT_EQ(window().BackColor(), 0x00FFFFFFu) << "the background survives the reset";
  EXPECT_TRUE(window().ZZF[0]->isChecked());

  // Reached anyway, the commands leave the empty window alone.
  edit(0, {"10"});
  window().ZZD_Click(1);
  EXPECT_TRUE(view(0).bitmap().isNull());
  EXPECT_EQ(dialogs_.messages.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreFromLostFile,
                         ::testing::Values(LostFileCase{"Deleted", true},
                                           LostFileCase{"Garbage", false}),
                         [](const ::testing::TestParamInfo<LostFileCase>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

}  // namespace
