/*
 * Tests how a reported job result becomes a message and a window state: a failure gives one
 * message and, depending on its kind, empties the window, while a success changes nothing. The
 * cases call the status check directly with a kind and a failed flag, so no real job has to fail.
 * The remaining tests check what survives such a reset and which commands follow the loaded state.
 */
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>

#include "app/status_check.h"
#include "windows/menu_state.h"
#include "workflow_fixture.h"

namespace vorlux {

namespace {

const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");
const QString kResample = QStringLiteral(" Došlo k chybě při úpravě souboru !");
const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");
const QString kSave = QStringLiteral(" Došlo k chybě při ukládání souboru !");

// One kind of check with the exact text it must show; resets is false where the loaded picture has
// to survive the failure, as for Save.
struct KindCase {
  CheckKind kind;
  QString message;
  bool resets;
};

class CheckKindTest : public WorkflowTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CheckKindTest, FailureGivesItsMessageAndSeverity) {
  openGoodPicture();
  const QString sizeText = w().ui.sourceSizeLabel->text();
  bool loadedWhileMessageShown = false;
  // Samples the session while the message is up, since afterwards a reset before the box and one
  // after it look the same.
  dialogs_.onMessage = [&](const QString&) { loadedWhileMessageShown = session().isLoaded(); };

  const bool ok = w().controller().statusCheck().passed(GetParam().kind, true);

  EXPECT_FALSE(ok);
  EXPECT_EQ(dialogs_.messages, QStringList{GetParam().message});
  EXPECT_TRUE(loadedWhileMessageShown) << "the reset comes after the box is closed";
  if (GetParam().resets) {
    expectEmpty();
  } else {
    expectLoaded();
    EXPECT_EQ(w().ui.sourceSizeLabel->text(), sizeText);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CheckKindTest,
                         ::testing::Values(KindCase{CheckKind::Load, kLoad, true},
                                           KindCase{CheckKind::Resample, kResample, true},
                                           KindCase{CheckKind::Compression, kCompress, true},
                                           KindCase{CheckKind::Save, kSave, false}));

TEST_F(WorkflowTest, GoodOutcomeOfEveryKindIsSilent) {
  openGoodPicture();
  for (CheckKind kind :
       {CheckKind::Load, CheckKind::Resample, CheckKind::Compression, CheckKind::Save}) {
    EXPECT_TRUE(w().controller().statusCheck().passed(kind, false));
  }
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectLoaded();
}

TEST_F(WorkflowTest, ResetKeepsPathsAndSettings) {
  const QString path = openGoodPicture();
  w().ui.chrominanceBar->setValue(80);
  settle();
  // The second argument reports a failure, so this empties the window without any real resample.
  w().controller().statusCheck().passed(CheckKind::Resample, true);
  expectEmpty();
  EXPECT_EQ(session().paths.source, path);
  EXPECT_EQ(session().paths.openDialog, path);
  EXPECT_EQ(session().paths.saveDialog, path);
  EXPECT_EQ(w().ui.chrominanceBar->value(), 80);
  EXPECT_EQ(session().settings.chrominanceFactor, 80);
  EXPECT_EQ(w().ui.chrominanceValue->text(), QStringLiteral(" 80"));
  // Luminance was not moved in this test, so it still shows its starting value.
  EXPECT_EQ(w().ui.luminanceValue->text(), QStringLiteral(" 25"));
}

TEST_F(WorkflowTest, CommandStateFollowsTheLoadedState) {
  // The second true checks that the commands come back after being switched off, not just that
  // they start enabled.
  for (bool loaded : {true, false, true}) {
    w().setPictureCommandsEnabled(loaded);
    EXPECT_EQ(w().ui.saveAsAction->isEnabled(), loaded);
    EXPECT_EQ(w().ui.editMenu->isEnabled(), loaded);
    EXPECT_EQ(w().ui.magnificationMenu->isEnabled(), loaded);
    EXPECT_EQ(w().ui.settingsFrame->isEnabled(), loaded);
    // A disabled menu takes its items' shortcuts with it.
    EXPECT_EQ(menuChainEnabled(w().ui.restoreAction), loaded);
    EXPECT_EQ(menuChainEnabled(w().ui.magnificationActions[1]), loaded);
    // Never switched here.
    EXPECT_TRUE(w().ui.openAction->isEnabled());
    EXPECT_TRUE(w().ui.exitAction->isEnabled());
    EXPECT_TRUE(w().ui.colourMenu->isEnabled());
    EXPECT_TRUE(w().ui.helpMenu->isEnabled());
  }
}

}  // namespace

}  // namespace vorlux
