// Commands handled while another one yields (posted before it runs, so they
// are delivered at its yield, the way a resize or a queued call would be).
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>

#include "imaging/view/imaging_view.h"
#include "main_window/mouse_pointer.h"
#include "startup/app_state.h"
#include "workflow_fixture.h"

namespace {

const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");

// The queued call waits in the window's event queue until events are processed. It must be posted
// before the command it is to interrupt, or it would run after that command. The tests' lambdas
// capture locals by reference, so the call has to be delivered before the test returns.
template <typename F>
void atNextYield(FFRm& w, F f) {
  QMetaObject::invokeMethod(&w, f, Qt::QueuedConnection);
}

TEST_F(WorkflowTest, BarChangeDuringARefreshIsFoldedIntoIt) {
  openGoodPicture();
  const QString before = w().Label1[3]->text();
  // Starts as true so that the test also fails if the posted call never runs.
  bool nestedRanCompression = true;
  atNextYield(w(), [&] {
    w().HScroll1[0]->setValue(100);
    // The inner refresh did not start on the outer one's half-done state.
    nestedRanCompression = w().Label1[3]->text() != before;
  });
  // No settle() follows: by the time this call returns, the refresh must have taken in the bar's
  // change as well.
  w().Check1->setChecked(true);

  EXPECT_FALSE(nestedRanCompression);
  EXPECT_EQ(w().Label1[0]->text(), QStringLiteral(" 100"));
  const vorlux::JpegSettings s = settingsShown();
  EXPECT_EQ(s.chrominanceFactor, 100);
  EXPECT_TRUE(s.grayscale);
  EXPECT_EQ(w().Label1[3]->text(), QStringLiteral("%1 b.").arg(compressedSize(s)));
  expectLoaded();
}

TEST_F(WorkflowTest, CloseDuringARefreshWaitsForItsEnd) {
  openGoodPicture();
  atNextYield(w(), [&] { w().close(); });
  w().HScroll1[1]->setValue(40);

  EXPECT_TRUE(w().isVisible()) << "not closed inside the command";
  EXPECT_EQ(w().Label1[1]->text(), QStringLiteral(" 40"));
  EXPECT_FALSE(w().XObr[1]->bitmap().isNull());
  EXPECT_TRUE(w().XObr[0]->saveBuffer().empty());
  // The close is put off, not dropped, so events have to run once more before the window goes.
  settle();
  EXPECT_FALSE(w().isVisible()) << "closed once the command is over";
  EXPECT_TRUE(w().XObr[0]->bitmap().isNull());
  EXPECT_TRUE(w().XObr[1]->bitmap().isNull());
}

TEST_F(WorkflowTest, ExitDuringAnOpenWaitsForItsEnd) {
  const QString path = writePicture(QStringLiteral("a.jpg"), 640, 480);
  atNextYield(w(), [&] { w().ZZB_Click(2); });
  open(path);
  expectLoaded();
  settle();
  EXPECT_FALSE(w().isVisible());
}

TEST_F(WorkflowTest, OpenDuringARefreshLeavesTheNewPictureLoaded) {
  openGoodPicture();
  const QString second = writePicture(QStringLiteral("druhý.png"), 300, 200, "PNG");
  atNextYield(w(), [&] { open(second); });
  w().HScroll1[0]->setValue(90);

  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectLoaded();
  EXPECT_EQ(w().SourcePath, second);
  EXPECT_EQ(w().Label1[2]->text(), QStringLiteral("180054 b., 300 x 200"));
  // The interrupted refresh began with the 640 x 480 picture. A preview of 300 x 200 shows that
  // its result did not replace that of the newly opened one.
  EXPECT_EQ(w().XObr[1]->ImageWidth(), 300);
  EXPECT_EQ(w().XObr[1]->ImageHeight(), 200);
  EXPECT_EQ(w().Label1[3]->text(), QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
}

TEST_F(WorkflowTest, FailedOpenDuringARefreshLeavesOneMessageAndAnEmptyWindow) {
  openGoodPicture();
  const QString junk = writeJunk(QStringLiteral("junk.jpg"));
  atNextYield(w(), [&] { open(junk); });
  w().HScroll1[0]->setValue(90);

  // Comparing the whole list also rules out a second message from the outer refresh, whose picture
  // is gone when it resumes.
  EXPECT_EQ(dialogs_.messages, QStringList{kLoad});
  expectEmpty();
}

TEST_F(WorkflowTest, ResizeDuringARefreshLaysOutAndRefreshesOnce) {
  openGoodPicture();
  // The window's width less its scale width is what the frame adds, so asking for 1000 plus that
  // difference gives a scale width of 1000.
  atNextYield(w(), [&] { w().resize(1000 + w().width() - w().ScaleWidth(), w().height()); });
  w().HScroll1[0]->setValue(120);
  settle();

  expectLoaded();
  // The positions below hold for this width alone, so the test stops if it was not reached.
  ASSERT_EQ(w().ScaleWidth(), 1000);
  EXPECT_EQ(w().XObr[0]->width(), 492);
  EXPECT_EQ(w().XObr[1]->x(), 502);
  EXPECT_EQ(w().Label1[3]->text(), QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
}

TEST_F(WorkflowTest, RefreshAskedForDuringAnOpenPreviewIsFolded) {
  const QString path = writePicture(QStringLiteral("a.jpg"), 640, 480);
  // The open makes a preview of its own; this request arrives while the open is still at work and
  // must leave the window as a plain open would.
  atNextYield(w(), [&] { w().RefreshPreview(); });
  open(path);
  expectLoaded();
  EXPECT_EQ(w().Label1[3]->text(), QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
  EXPECT_TRUE(w().XObr[0]->saveBuffer().empty());
}

}  // namespace
