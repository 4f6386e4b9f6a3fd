// The preview runs off the GUI thread: the window stays live while a job
// runs, a newer change supersedes an older job, and commands that replace the
// picture drop a running job's result.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include "support/gated_picture_work.h"
#include "support/wait.h"
#include "view/picture_view.h"
#include "windows/mouse_pointer.h"
#include "workflow_fixture.h"

namespace vorlux {

namespace {

const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");

// Helpers for tests that close the gate, change a setting and look at the window while its
// compression is held.
class PreviewPipelineTest : public GatedWorkflowTest {
 protected:
  // Waits until `count` compressions wait at the closed gate.
  void waitForHeldJobs(int count) {
    // Waiting for the exact count proves that the jobs have reached the gate before the test goes
    // on.
    ASSERT_TRUE(waitUntil([&] { return work_->waiting() == count; }));
  }
  QString sizeLabel() const { return window_->ui.compressedSizeLabel->text(); }
};

TEST_F(PreviewPipelineTest, SourceViewScrollsWhileASlowJobRuns) {
  // Large enough to leave the view something to scroll, which a small picture might not.
  open(writePicture(QStringLiteral("velký.png"), 1600, 1200, "PNG"));
  expectLoaded();
  const QString before = sizeLabel();
  work_->closeGate();
  w().ui.chrominanceBar->setValue(90);
  waitForHeldJobs(1);
  EXPECT_TRUE(mouse_pointer::isHourglass());

  // A wheel turn over the source view, through the event loop like the user's.
  QWidget* viewport = w().ui.sourceView->viewport();
  const QPointF at(20, 20);
  // postEvent takes over the event and deletes it, so it has to be on the heap.
  QCoreApplication::postEvent(
      viewport, new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  // An angle of -120 is one wheel notch down, which moves the view to a larger scrollY.
  EXPECT_TRUE(waitUntil([&] { return w().ui.sourceView->scrollY() > 0; }));
  // The preview follows the source view even while its own new picture is still being made.
  EXPECT_EQ(w().ui.previewView->scrollY(), w().ui.sourceView->scrollY());
  // Still compressing: nothing of the new preview shows yet.
  EXPECT_EQ(work_->waiting(), 1);
  EXPECT_TRUE(w().controller().preview().isRunning());
  EXPECT_EQ(sizeLabel(), before);
  EXPECT_TRUE(mouse_pointer::isHourglass());

  work_->openGate();
  settle();
  EXPECT_EQ(sizeLabel(), QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
  EXPECT_NE(sizeLabel(), before);
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

TEST_F(PreviewPipelineTest, SupersededJobsResultNeverShows) {
  openGoodPicture();
  const Picture shownBefore = w().ui.previewView->picture();
  const QString before = sizeLabel();
  const QString tooltipBefore = w().ui.compressedSizeLabel->toolTip();
  ASSERT_FALSE(tooltipBefore.isEmpty());
  // The compression of the opening has already been counted, so the test looks for one more.
  const int finishedBefore = work_->finished();
  work_->closeGate();
  // The factors double as names for the jobs: release(60) later lets only the older one go.
  w().ui.chrominanceBar->setValue(60);
  waitForHeldJobs(1);
  w().ui.chrominanceBar->setValue(200);
  waitForHeldJobs(2);

  // The older job ends first; its result is dropped.
  work_->release(60);
  ASSERT_TRUE(waitUntil([&] { return work_->finished() == finishedBefore + 1; }));
  // Lets a finished result be delivered, so that a wrongly accepted one would show in the checks
  // below.
  QCoreApplication::processEvents();
  EXPECT_EQ(sizeLabel(), before);
  EXPECT_EQ(w().ui.compressedSizeLabel->toolTip(), tooltipBefore);
  EXPECT_EQ(w().ui.previewView->picture(), shownBefore);
  EXPECT_TRUE(mouse_pointer::isHourglass());

  work_->release(200);
  settle();
  EXPECT_NE(w().ui.compressedSizeLabel->toolTip(), tooltipBefore) << "changes with the size";
  vorlux::JpegSettings newest = settingsShown();
  // Guards the comparison: the expected size is worked out for the newest factor, not for 60.
  ASSERT_EQ(newest.chrominanceFactor, 200);
  EXPECT_EQ(sizeLabel(), QStringLiteral("%1 b.").arg(compressedSize(newest)));
  EXPECT_NE(w().ui.previewView->picture(), shownBefore);
  EXPECT_FALSE(mouse_pointer::isHourglass());
}

TEST_F(PreviewPipelineTest, FailureGivesOneMessageAndEmptiesTheWindow) {
  openGoodPicture();
  // Set after the open, so the good picture is shown before its next compression fails.
  work_->failCompression = true;
  w().ui.grayscaleBox->setChecked(true);
  settle();
  EXPECT_EQ(dialogs_.messages, QStringList{kCompress});
  expectEmpty();
  EXPECT_TRUE(w().ui.grayscaleBox->isChecked()) << "settings stay";
}

TEST_F(PreviewPipelineTest, OpenDuringARunningJobShowsOnlyTheNewPicture) {
  openGoodPicture();
  work_->closeGate();
  w().ui.chrominanceBar->setValue(90);
  waitForHeldJobs(1);
  const QString second = writePicture(QStringLiteral("druhý.png"), 300, 200, "PNG");
  dialogs_.openAnswers.push_back(second);
  w().ui.openAction->trigger();
  // The new file has loaded and its first preview is held as well, next to the older job.
  waitForHeldJobs(2);

  work_->release(90);  // both jobs carry factor 90; the older one's result is dropped
  settle();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectLoaded();
  EXPECT_EQ(session().paths.source, second);
  // 300 * 3 = 900 bytes a row without padding, so 54 + 200 * 900 = 180054.
  EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("180054 b., 300 x 200"));
  EXPECT_EQ(w().ui.previewView->picture()->width(), 300);
  EXPECT_EQ(w().ui.previewView->picture()->height(), 200);
  EXPECT_EQ(sizeLabel(), QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
}

TEST_F(PreviewPipelineTest, FailedOpenDuringARunningJobLeavesOneMessageAndAnEmptyWindow) {
  openGoodPicture();
  work_->closeGate();
  w().ui.chrominanceBar->setValue(90);
  waitForHeldJobs(1);
  // The junk fails on reading, before any compression of its own, so it can end while the gate is
  // closed.
  open(writeJunk(QStringLiteral("junk.jpg")));
  work_->openGate();
  settle();
  EXPECT_EQ(dialogs_.messages,
            QStringList{QStringLiteral(" Došlo k chybě při nahrávání souboru !")});
  expectEmpty();
}

TEST_F(PreviewPipelineTest, WindowResizeDuringARunningJobLaysOutAndRefreshesOnce) {
  openGoodPicture();
  work_->closeGate();
  w().ui.chrominanceBar->setValue(120);
  waitForHeldJobs(1);
  // Adds the difference between window width and client width, so that the client area comes to
  // exactly 1000.
  w().resize(1000 + w().width() - w().clientWidth(), w().height());
  QCoreApplication::processEvents();
  ASSERT_EQ(w().clientWidth(), 1000);
  EXPECT_EQ(w().ui.sourceView->width(), 492);
  EXPECT_EQ(w().ui.previewView->x(), 502);
  work_->openGate();
  settle();
  expectLoaded();
  EXPECT_EQ(sizeLabel(), QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
}

TEST_F(PreviewPipelineTest, ResetDropsARunningJob) {
  openGoodPicture();
  work_->closeGate();
  w().ui.chrominanceBar->setValue(70);
  waitForHeldJobs(1);
  const int finishedBefore = work_->finished();
  // Reports a failed resample by hand, which empties the window while the compression is still
  // held.
  w().controller().statusCheck().passed(CheckKind::Resample, true);
  work_->openGate();
  // The dropped job still runs to its end; waiting for that shows that its result changes nothing.
  ASSERT_TRUE(waitUntil([&] { return work_->finished() == finishedBefore + 1; }));
  settle();
  expectEmpty();
  // The one message is that of the resample; the dropped job adds none.
  EXPECT_EQ(dialogs_.messages.size(), 1);
}

}  // namespace

}  // namespace vorlux
