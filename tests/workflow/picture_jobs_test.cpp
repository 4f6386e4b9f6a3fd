// Open, restore and resample run off the GUI thread like the preview: while
// one runs the window keeps its picture, sizes and texts and answers the
// user; a newer command supersedes it; a failure or a close leaves nothing
// half-applied.
#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <functional>

#include "app/size_texts.h"
#include "support/gated_picture_work.h"
#include "support/wait.h"
#include "view/picture_view.h"
#include "windows/mouse_pointer.h"
#include "workflow_fixture.h"

namespace vorlux {
namespace {

const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");
const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");

// What the user sees of the picture: it must not change while a job runs.
struct Shown {
  Picture source;
  Picture preview;
  QString sourceSize, fileSize, compressedSize, caption;
  bool commandsEnabled;
  // Compares every member, so a change to either picture, any text or the command state fails the
  // test.
  bool operator==(const Shown&) const = default;
};

// Builds on the gated fixture: work_ has a gate each for loads, resamples and compressions, and a
// closed gate holds its jobs so that a test can look at the window in between.
class PictureJobsTest : public GatedWorkflowTest {
 protected:
  Shown shown() {
    return {w().ui.sourceView->picture(),       w().ui.previewView->picture(),
            w().ui.sourceSizeLabel->text(),     w().ui.fileSizeLabel->text(),
            w().ui.compressedSizeLabel->text(), w().windowTitle(),
            w().ui.saveAsAction->isEnabled()};
  }
  void resizeByWidth(int width) {
    // The width dialog takes its answer from this queue during the trigger, so the answer goes in
    // first.
    dialogs_.inputAnswers.push_back(QString::number(width));
    w().ui.resizeByWidthAction->trigger();
  }
  void expectSourceSize(int width, int height) {
    // Guards the dereferences below; a failed assertion leaves only this helper, not the calling
    // test.
    ASSERT_TRUE(session().source());
    EXPECT_EQ(session().source()->width(), width);
    EXPECT_EQ(session().source()->height(), height);
    EXPECT_EQ(w().ui.sourceSizeLabel->text(), QStringLiteral("%1 b., %2 x %3")
                                                  .arg(Bitmap::byteSizeFor(width, height))
                                                  .arg(width)
                                                  .arg(height));
    EXPECT_EQ(w().ui.previewView->picture()->width(), width);
  }
};

TEST_F(PictureJobsTest, SupersededResampleNeverShowsAndSettingsWaitForTheNewest) {
  openGoodPicture();
  const Shown before = shown();
  work_->resamples.close();
  resizeByWidth(100);
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.waiting() == 1; }));
  EXPECT_TRUE(mouse_pointer::isHourglass());
  EXPECT_EQ(shown(), before);

  // The window answers meanwhile: a setting is taken, its compression waits
  // for the picture that is on its way.
  const int compressionsBefore = work_->compressions.finished;
  w().ui.chrominanceBar->setValue(90);
  EXPECT_EQ(w().ui.chrominanceValue->text(), size_text::number(90));
  resizeByWidth(200);
  // Both are held: a superseded job is not stopped, it runs to its end and its result is ignored.
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.waiting() == 2; }));

  // Jobs are released by target width, so the older one can be made to end first.
  work_->resamples.release(100);
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.finished == 1; }));
  // Gives a late result the chance to reach the window; without this, a wrongly accepted one could
  // go unseen.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown(), before) << "the older resample's result is dropped";
  EXPECT_EQ(work_->compressions.finished, compressionsBefore);

  work_->resamples.release(200);
  settle();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectLoaded();
  expectSourceSize(200, 150);
  // The setting 90 and the new picture share one compression: the setting alone started none, and
  // the 100 wide picture never got one.
  EXPECT_EQ(work_->compressions.finished, compressionsBefore + 1) << "one preview, the newest";
  EXPECT_EQ(w().ui.compressedSizeLabel->text(),
            QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
}

TEST_F(PictureJobsTest, RestoreSupersedesARunningResample) {
  openGoodPicture();
  resizeByWidth(320);
  settle();
  // The height follows the ratio: 320 * 480 / 640 = 240.
  expectSourceSize(320, 240);
  work_->resamples.close();
  resizeByWidth(100);
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.waiting() == 1; }));
  // Restore goes through the loads gate, which is open, so it can finish while the resample is
  // held.
  w().ui.restoreAction->trigger();
  settle();
  work_->resamples.open();
  // Two resamples: the one to 320 and the superseded one to 100, which ends after the restore and
  // must not replace its 640 x 480.
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.finished == 2; }));
  settle();
  expectLoaded();
  expectSourceSize(640, 480);
}

// One way for an open to fail after the file was chosen, and the message it must give.
struct HalfWayCase {
  const char* name;
  bool loadFails;  // else the file reads and its preview fails
  const QString* message;
};

class OpenFailingHalfWay : public PictureJobsTest,
                           public ::testing::WithParamInterface<HalfWayCase> {};

TEST_P(OpenFailingHalfWay, KeepsThePreviousPictureUntilItEndsThenEmptiesTheWindow) {
  openGoodPicture();
  const Shown before = shown();
  work_->loads.close();
  (GetParam().loadFails ? work_->failLoad : work_->failCompression) = true;
  dialogs_.openAnswers.push_back(writePicture(QStringLiteral("druhý.png"), 300, 200, "PNG"));
  w().ui.openAction->trigger();
  // The failure is already set but the job waits at the gate, so the old picture must still be
  // shown.
  ASSERT_TRUE(waitUntil([&] { return work_->loads.waiting() == 1; }));
  EXPECT_EQ(shown(), before);
  EXPECT_TRUE(w().ui.sourceView->isVisible());
  EXPECT_TRUE(mouse_pointer::isHourglass());

  work_->loads.open();
  settle();
  EXPECT_EQ(dialogs_.messages, QStringList{*GetParam().message});
  expectEmpty();
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailingHalfWay,
                         ::testing::Values(HalfWayCase{"reading", true, &kLoad},
                                           HalfWayCase{"preview", false, &kCompress}),
                         [](const auto& test) { return std::string(test.param.name); });

// A job to interrupt: gate names the member of the picture work where it can be held, start sets
// it off.
struct CloseCase {
  const char* name;
  JobGate GatedPictureWork::*gate;
  // Takes the base fixture, because CloseDuringAJob itself needs this type as its parameter and is
  // declared after it.
  std::function<void(PictureJobsTest&)> start;
};

// The start functions are public because the lambdas in the list of cases are outside the class
// and cannot reach protected members.
class CloseDuringAJob : public PictureJobsTest, public ::testing::WithParamInterface<CloseCase> {
 public:
  void startResize() { resizeByWidth(100); }
  void startRestore() { w().ui.restoreAction->trigger(); }
  void startOpen() {
    dialogs_.openAnswers.push_back(writePicture(QStringLiteral("další.png"), 300, 200, "PNG"));
    w().ui.openAction->trigger();
  }
  void startCompression() { w().ui.chrominanceBar->setValue(90); }
};

TEST_P(CloseDuringAJob, ClosesAtOnceAndTheJobEndsUnheard) {
  openGoodPicture();
  JobGate& gate = (*work_).*GetParam().gate;
  // Counted from here, since opening the picture has already sent jobs through some of the gates.
  const int finishedBefore = gate.finished;
  gate.close();
  GetParam().start(*this);
  ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));

  w().close();  // returns while the job is still held
  EXPECT_EQ(gate.waiting(), 1);
  EXPECT_FALSE(w().isVisible());
  EXPECT_FALSE(w().ui.sourceView->hasPicture());
  EXPECT_FALSE(w().ui.previewView->hasPicture());
  EXPECT_TRUE(w().controller().isIdle());
  // The window is destroyed with the job still held, so the job must end without touching it.
  window_.reset();

  gate.open();
  ASSERT_TRUE(waitUntil([&] { return gate.finished == finishedBefore + 1; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CloseDuringAJob,
    ::testing::Values(CloseCase{"open", &GatedPictureWork::loads,
                                [](PictureJobsTest& fixture) {
                                  // The cast holds because start is called only from this suite,
                                  // with the running fixture.
                                  static_cast<CloseDuringAJob&>(fixture).startOpen();
                                }},
                      CloseCase{"restore", &GatedPictureWork::loads,
                                [](PictureJobsTest& fixture) {
                                  static_cast<CloseDuringAJob&>(fixture).startRestore();
                                }},
                      CloseCase{"resample", &GatedPictureWork::resamples,
                                [](PictureJobsTest& fixture) {
                                  static_cast<CloseDuringAJob&>(fixture).startResize();
                                }},
                      CloseCase{"compression", &GatedPictureWork::compressions,
                                [](PictureJobsTest& fixture) {
                                  static_cast<CloseDuringAJob&>(fixture).startCompression();
                                }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vorlux
