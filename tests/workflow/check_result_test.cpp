#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

#include "imaging/view/imaging_view.h"
#include "main_window/menu_state.h"
#include "startup/app_state.h"
#include "workflow_fixture.h"

namespace {

const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");
const QString kResample = QStringLiteral(" Došlo k chybě při úpravě souboru !");
const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");
const QString kSave = QStringLiteral(" Došlo k chybě při ukládání souboru !");

// Bytes that are no JPEG at all, for view 1 to choke on.
std::vector<uint8_t> damagedJpeg() {
  std::vector<uint8_t> bytes(64);
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  bytes[0] = 0xFF;
  bytes[1] = 0xD8;  // starts like a JPEG, then nonsense
  return bytes;
}

// An operation view 0 refuses, so its status reports a failure.
void failInSource(FFRm& w) { w.XObr[0]->SetChrominanceFactor(0); }

struct KindCase {
  int kind;
  QString message;  // "" = none
  bool resets;
};

class CheckKindTest : public WorkflowTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CheckKindTest, SourceFailureGivesItsMessageAndSeverity) {
  openGoodPicture();
  const QString sizeText = w().Label1[2]->text();
  failInSource(w());
  bool loadedWhileMessageShown = false;
  dialogs_.onMessage = [&](const QString&) { loadedWhileMessageShown = Startup::ImageLoaded; };

  const bool ok = w().CheckImagingResult(GetParam().kind);

  EXPECT_EQ(ok, GetParam().message.isEmpty());
  if (GetParam().message.isEmpty()) {
    EXPECT_TRUE(dialogs_.messages.isEmpty());
  } else {
    EXPECT_EQ(dialogs_.messages, QStringList{GetParam().message});
    EXPECT_TRUE(loadedWhileMessageShown) << "the reset comes after the box is closed";
  }
  if (GetParam().resets) {
    expectEmpty();
  } else {
    expectLoaded();
    EXPECT_EQ(w().Label1[2]->text(), sizeText);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CheckKindTest,
                         ::testing::Values(KindCase{0, kLoad, true}, KindCase{1, kResample, true},
                                           KindCase{2, kCompress, true}, KindCase{3, kSave, false},
                                           KindCase{4, QString(), false},
                                           KindCase{-1, QString(), false}));

TEST_F(WorkflowTest, GoodStatusOfEveryKindIsSilent) {
  openGoodPicture();
  for (int kind = 0; kind <= 3; ++kind) EXPECT_TRUE(w().CheckImagingResult(kind)) << kind;
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectLoaded();
}

TEST_F(WorkflowTest, CompressionCheckReadsThePreviewViewToo) {
  openGoodPicture();
  const std::vector<uint8_t> junk = damagedJpeg();
  w().XObr[1]->LoadFromBuffer(junk);
  ASSERT_EQ(w().XObr[0]->LastError(), 0);
  ASSERT_NE(w().XObr[1]->LastError(), 0);

  EXPECT_FALSE(w().CheckImagingResult(2));
  EXPECT_EQ(dialogs_.messages, QStringList{kCompress});
  expectEmpty();
}

TEST_F(WorkflowTest, BothViewsFailingGiveOneMessage) {
  openGoodPicture();
  const std::vector<uint8_t> junk = damagedJpeg();
  w().XObr[1]->LoadFromBuffer(junk);
  failInSource(w());

  EXPECT_FALSE(w().CheckImagingResult(2));
  EXPECT_EQ(dialogs_.messages, QStringList{kCompress});
  expectEmpty();
}

TEST_F(WorkflowTest, ResetFreesACompressedBufferStillHeld) {
  openGoodPicture();
  w().XObr[0]->SetSaveToBuffer(true);
  w().XObr[0]->SaveImage();
  ASSERT_FALSE(w().XObr[0]->saveBuffer().empty());
  const std::vector<uint8_t> junk = damagedJpeg();
  w().XObr[1]->LoadFromBuffer(junk);

  EXPECT_FALSE(w().CheckImagingResult(2));
  EXPECT_TRUE(w().XObr[0]->saveBuffer().empty()) << "the buffer of the failed preview is released";
  expectEmpty();
}

TEST_F(WorkflowTest, ResetKeepsPathsAndSettings) {
  const QString path = openGoodPicture();
  w().HScroll1[0]->setValue(80);
  failInSource(w());
  w().CheckImagingResult(1);
  expectEmpty();
  EXPECT_EQ(w().SourcePath, path);
  EXPECT_EQ(w().OpenDialogPath, path);
  EXPECT_EQ(w().SaveDialogPath, path);
  EXPECT_EQ(w().HScroll1[0]->value(), 80);
  EXPECT_EQ(w().Label1[0]->text(), QStringLiteral(" 80"));
  EXPECT_EQ(w().Label1[1]->text(), QStringLiteral(" 25"));
}

TEST_F(WorkflowTest, CommandStateFollowsTheLoadedFlag) {
  for (bool loaded : {true, false, true}) {
    Startup::ImageLoaded = loaded;
    w().UpdateCommandState();
    EXPECT_EQ(w().ZZB[1]->isEnabled(), loaded);
    EXPECT_EQ(w().ZZA[1]->isEnabled(), loaded);
    EXPECT_EQ(w().ZZA[2]->isEnabled(), loaded);
    EXPECT_EQ(w().Frame1[0]->isEnabled(), loaded);
    // A disabled menu takes its items' shortcuts with it.
    EXPECT_EQ(menuChainEnabled(w().ZZC[3]), loaded);
    EXPECT_EQ(menuChainEnabled(w().ZZD[1]), loaded);
    // Never switched here.
    EXPECT_TRUE(w().ZZB[0]->isEnabled());
    EXPECT_TRUE(w().ZZB[2]->isEnabled());
    EXPECT_TRUE(w().ZZA[3]->isEnabled());
    EXPECT_TRUE(w().ZZA[5]->isEnabled());
  }
}

}  // namespace
