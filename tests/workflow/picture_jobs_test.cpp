// Open, restore, resample and save run off the GUI thread like the preview:
// while one runs the window keeps its picture, sizes and texts and answers
// the user; a newer command supersedes a picture job, a save runs to its end;
// a failure or a close leaves nothing half-applied.
#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <csignal>
#include <functional>

#include "app/size_texts.h"
#include "support/gated_picture_work.h"
#include "support/wait.h"
#include "view/picture_view.h"
#include "windows/mouse_pointer.h"
#include "workflow_fixture.h"

namespace vorlux {
namespace {

// The messages are compared whole, so the leading space counts. HalfWayCase stores the addresses
// of two of these strings, which is why they live at namespace scope.
const QString kLoad = QStringLiteral(" Došlo k chybě při nahrávání souboru !");
const QString kCompress = QStringLiteral(" Došlo k chybě při komprimaci souboru !");
const QString kSave = QStringLiteral(" Došlo k chybě při ukládání souboru !");

// Copies the bytes, so the result may outlive the vector. Callers rely on this: they pass the
// temporary that expectedJpeg() returns.
QByteArray bytesOf(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// What the user sees of the picture: it must not change while a job runs.
struct Shown {
  // The views' pictures are recorded, not the session's, so a change that reached the window alone
  // would still show up.
  Picture source;
  Picture preview;
  QString sourceSize, fileSize, compressedSize, caption;
  // Read from Save As alone, which stands in for the other commands.
  bool commandsEnabled;
  // Comparing member by member lets a single EXPECT_EQ notice a change in any of them.
  bool operator==(const Shown&) const = default;
};

// The helpers start a command and return without settling, so a test can look at the window while
// the job is held at a gate. Tests that need the result call settle() themselves.
class PictureJobsTest : public GatedWorkflowTest {
 protected:
  // The values must follow the order of the fields in Shown. The four texts share one type, so
  // swapping two of them would still compile.
  Shown shown() {
    return {w().ui.sourceView->picture(),       w().ui.previewView->picture(),
            w().ui.sourceSizeLabel->text(),     w().ui.fileSizeLabel->text(),
            w().ui.compressedSizeLabel->text(), w().windowTitle(),
            w().ui.saveAsAction->isEnabled()};
  }
  // The answer is queued before the trigger, because the command asks for its width while it is
  // being triggered.
  void resizeByWidth(int width) {
    dialogs_.inputAnswers.push_back(QString::number(width));
    w().ui.resizeByWidthAction->trigger();
  }
  // File menu, Save As, answered `path`; returns while the save runs.
  void startSave(const QString& path) {
    dialogs_.saveAnswers.push_back(path);
    w().ui.saveAsAction->trigger();
  }
  // The failed ASSERT leaves just this helper, not the test that called it, but it does keep a
  // missing source from being dereferenced below. The label is rebuilt from the same width and
  // height, so text and picture have to agree.
  void expectSourceSize(int width, int height) {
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

// Holds two resamples at once and lets the older one finish first. Its result must be dropped, and
// the setting changed in between must be compressed once, for the newer picture.
TEST_F(PictureJobsTest, SupersededResampleNeverShowsAndSettingsWaitForTheNewest) {
  openGoodPicture();
  const Shown before = shown();
  // Closed before the command starts; otherwise the job could finish before the test sees it
  // waiting.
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
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.waiting() == 2; }));

  // Releases the job for width 100 and leaves the one for 200 held, so whatever changes now could
  // come only from the superseded job.
  work_->resamples.release(100);
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.finished == 1; }));
  // Lets a result posted to the GUI thread arrive. Without this the window could look unchanged
  // merely because the result was still queued.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown(), before) << "the older resample's result is dropped";
  EXPECT_EQ(work_->compressions.finished, compressionsBefore);

  work_->resamples.release(200);
  settle();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  expectLoaded();
  // The height follows the width: 640 x 480 brought to a width of 200 gives 480 * 200 / 640 = 150.
  expectSourceSize(200, 150);
  EXPECT_EQ(work_->compressions.finished, compressionsBefore + 1) << "one preview, the newest";
  EXPECT_EQ(w().ui.compressedSizeLabel->text(),
            QStringLiteral("%1 b.").arg(compressedSize(settingsShown())));
}

// The picture is first brought to 320 x 240, so that the restore to 640 x 480 is a visible change
// and a late result of the 100-wide resample would be noticed too.
TEST_F(PictureJobsTest, RestoreSupersedesARunningResample) {
  openGoodPicture();
  resizeByWidth(320);
  settle();
  expectSourceSize(320, 240);
  work_->resamples.close();
  resizeByWidth(100);
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.waiting() == 1; }));
  w().ui.restoreAction->trigger();
  // Has to succeed while the resample is still held, so a superseded job must not keep the
  // controller from being idle.
  settle();
  work_->resamples.open();
  // Two are expected: the finished resample to 320 and the held one to 100. Waiting for the second
  // proves that its result came too late, not that it never came.
  ASSERT_TRUE(waitUntil([&] { return work_->resamples.finished == 2; }));
  settle();
  expectLoaded();
  expectSourceSize(640, 480);
}

struct HalfWayCase {
  const char* name;
  // Selects which of the two failure switches the test sets before it opens the second picture.
  bool loadFails;  // else the file reads and its preview fails
  const QString* message;
};

class OpenFailingHalfWay : public PictureJobsTest,
                           public ::testing::WithParamInterface<HalfWayCase> {};

// Both cases are held at the load gate, so the old picture must stay whichever step fails later.
// Once the gate opens, the failure empties the window instead of bringing the old picture back.
TEST_P(OpenFailingHalfWay, KeepsThePreviousPictureUntilItEndsThenEmptiesTheWindow) {
  openGoodPicture();
  const Shown before = shown();
  // The gate and the failure switch are set after the good picture has opened, since that opening
  // needs a load and a compression to succeed.
  work_->loads.close();
  (GetParam().loadFails ? work_->failLoad : work_->failCompression) = true;
  dialogs_.openAnswers.push_back(writePicture(QStringLiteral("druhý.png"), 300, 200, "PNG"));
  w().ui.openAction->trigger();
  ASSERT_TRUE(waitUntil([&] { return work_->loads.waiting() == 1; }));
  EXPECT_EQ(shown(), before);
  EXPECT_TRUE(w().ui.sourceView->isVisible());
  EXPECT_TRUE(mouse_pointer::isHourglass());

  work_->loads.open();
  settle();
  // Comparing the whole list also rules out a second message for the same failure.
  EXPECT_EQ(dialogs_.messages, QStringList{*GetParam().message});
  expectEmpty();
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailingHalfWay,
                         ::testing::Values(HalfWayCase{"reading", true, &kLoad},
                                           HalfWayCase{"preview", false, &kCompress}),
                         [](const auto& test) { return std::string(test.param.name); });

// Covers both sources of a saved file: the bytes of the preview when they match the settings, and
// a fresh encoding when the preview for the current settings is not ready.
TEST_F(PictureJobsTest, ASaveWritesThePreviewsFileUnlessItsSettingsAreNotShownYet) {
  openGoodPicture();
  const QString shownTarget = dir_.filePath(QStringLiteral("náhled.JPG"));
  startSave(shownTarget);
  settle();
  EXPECT_EQ(work_->encodedSaves, 0) << "the preview's bytes are the file";
  EXPECT_EQ(readFile(shownTarget), bytesOf(expectedJpeg(settingsShown())));

  // A setting changed whose preview is still being made: the save encodes.
  work_->closeGate();
  w().ui.chrominanceBar->setValue(70);
  ASSERT_TRUE(waitUntil([&] { return work_->waiting() == 1; }));
  const QString pendingTarget = dir_.filePath(QStringLiteral("nové nastavení.JPG"));
  startSave(pendingTarget);
  // Waits for the save itself, the second one of this test. settle() would also wait for the
  // preview, which is still held at the gate.
  ASSERT_TRUE(waitUntil([&] { return work_->saves.finished == 2; }));
  EXPECT_EQ(work_->encodedSaves, 1);
  EXPECT_EQ(readFile(pendingTarget), bytesOf(expectedJpeg(settingsShown())));
  // Guards the comparison above: if the new setting did not change the bytes, writing the old
  // preview would pass as well.
  EXPECT_NE(readFile(pendingTarget), readFile(shownTarget));
  work_->openGate();
  settle();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(PictureJobsTest, WhileASaveRunsTheWindowAnswersAndASecondSaveWaitsForIt) {
  openGoodPicture();
  // Kept because the bar moves before the first file is checked. The first save must hold the
  // settings from the moment it was ordered.
  const JpegSettings firstSettings = settingsShown();
  const Shown before = shown();
  work_->saves.close();
  const QString first = dir_.filePath(QStringLiteral("první.JPG"));
  startSave(first);
  ASSERT_TRUE(waitUntil([&] { return work_->saves.waiting() == 1; }));
  EXPECT_EQ(shown(), before);
  // Unlike a resample or an open, a running save leaves the normal pointer.
  EXPECT_FALSE(mouse_pointer::isHourglass());

  // The window goes on: a setting change makes its preview meanwhile.
  const int made = work_->finished();
  w().ui.chrominanceBar->setValue(90);
  ASSERT_TRUE(
      waitUntil([&] { return work_->finished() > made && w().controller().preview().isIdle(); }));
  const JpegSettings secondSettings = settingsShown();
  const QString second = dir_.filePath(QStringLiteral("druhý.JPG"));
  startSave(second);
  // This wait is meant to time out: the second save must not reach the gate within 100 ms while
  // the first is held there.
  EXPECT_FALSE(waitUntil([&] { return work_->saves.waiting() > 1; }, 100))
      << "the second save waits for the first";
  // The target must not appear, not even as an empty file, before the write is let through.
  EXPECT_FALSE(QFileInfo::exists(first));

  work_->saves.open();
  settle();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  EXPECT_EQ(readFile(first), bytesOf(expectedJpeg(firstSettings)));
  EXPECT_EQ(readFile(second), bytesOf(expectedJpeg(secondSettings)));
  // The path of the latest order remains, although the first save ended after that order was
  // given.
  EXPECT_EQ(session().paths.save, second);
  expectLoaded();
}

TEST_F(PictureJobsTest, AFailedSaveLeavesTheOldFileAndTheWindowAsTheyWere) {
  openGoodPicture();
  const QString target = dir_.filePath(QStringLiteral("starý.JPG"));
  const QByteArray old("staré bajty");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(old), old.size());
  }
  // Lists the opened picture and the old target, so a leftover temporary file would make the later
  // list differ.
  const QStringList files = QDir(dir_.path()).entryList(QDir::Files);
  const Shown before = shown();
  const JpegSettings settings = settingsShown();

  // The file-size limit makes the write fail after 256 bytes, half-way.
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  const struct rlimit unlimited = limit;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = 256;
  setrlimit(RLIMIT_FSIZE, &limit);
  startSave(target);
  // The save has to end before the limit is lifted, or its write could still succeed.
  settle();
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(dialogs_.messages, QStringList{kSave});
  EXPECT_EQ(readFile(target), old);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), files) << "no temporary file left";
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(settingsShown(), settings);
  // The target is remembered even though nothing was written to it.
  EXPECT_EQ(session().paths.save, target);
  expectLoaded();
}

struct QueuedSaveCase {
  const char* name;
  // UTF-8 text. A target in a subfolder that does not exist makes the save fail.
  const char* secondTarget;  // in the test folder
  bool secondWritten;
};

class CloseWithSavesWaiting : public PictureJobsTest,
                              public ::testing::WithParamInterface<QueuedSaveCase> {};

// As the program runs: the event loop ends once the last window has closed.
TEST_P(CloseWithSavesWaiting, TheProgramEndsAfterEverySaveOrdered) {
  openGoodPicture();
  // Both expected files are encoded before the close, while the session still has its source
  // picture.
  const QByteArray firstFile = bytesOf(expectedJpeg(settingsShown()));
  work_->saves.close();
  const QString first = dir_.filePath(QStringLiteral("první.JPG"));
  startSave(first);
  ASSERT_TRUE(waitUntil([&] { return work_->saves.waiting() == 1; }));
  w().ui.chrominanceBar->setValue(90);
  ASSERT_TRUE(waitUntil([&] { return w().controller().preview().isIdle(); }));
  const QByteArray secondFile = bytesOf(expectedJpeg(settingsShown()));
  const QString second = dir_.filePath(QString::fromUtf8(GetParam().secondTarget));
  startSave(second);

  // The fixture switches this off in SetUp. It is on for this loop alone and off again before
  // TearDown destroys the window.
  QGuiApplication::setQuitOnLastWindowClosed(true);
  // The timer fires once exec() is running. The gate opens from a second timer, after close() has
  // returned, so both saves are still pending when the window closes.
  QTimer::singleShot(0, &w(), [this] {
    w().close();
    QTimer::singleShot(0, &w(), [this] { work_->saves.open(); });
  });
  // A watchdog: without it a loop that does not end would hang the whole run. A single-shot timer
  // is inactive once it has fired, so isActive() afterwards tells a normal end from a forced one.
  QTimer hung;
  hung.setSingleShot(true);
  QObject::connect(&hung, &QTimer::timeout, &QCoreApplication::quit);
  hung.start(20000 * kSlowBuildFactor);
  QCoreApplication::exec();
  QGuiApplication::setQuitOnLastWindowClosed(false);

  EXPECT_TRUE(hung.isActive()) << "the event loop did not end by itself";
  EXPECT_EQ(work_->saves.finished, 2) << "both saves ended before the event loop did";
  EXPECT_EQ(readFile(first), firstFile);
  if (GetParam().secondWritten) {
    EXPECT_EQ(readFile(second), secondFile);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
  } else {
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(dialogs_.messages, QStringList{kSave}) << "a failure after the close is told";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseWithSavesWaiting,
                         ::testing::Values(QueuedSaveCase{"written", "druhý.JPG", true},
                                           QueuedSaveCase{"failing", "chybí/druhý.JPG", false}),
                         [](const auto& test) { return std::string(test.param.name); });

struct CloseCase {
  const char* name;
  // Pointer to member, since the cases are built before a work object exists. The test applies it
  // to its own work_ and also compares it to recognise the save case.
  JobGate GatedPictureWork::*gate;
  std::function<void(PictureJobsTest&)> start;
};

// The wrappers are public because the lambdas in the case list stand outside the class and cannot
// reach the protected helpers.
class CloseDuringAJob : public PictureJobsTest, public ::testing::WithParamInterface<CloseCase> {
 public:
  void startResize() { resizeByWidth(100); }
  void startRestore() { w().ui.restoreAction->trigger(); }
  void startOpen() {
    dialogs_.openAnswers.push_back(writePicture(QStringLiteral("další.png"), 300, 200, "PNG"));
    w().ui.openAction->trigger();
  }
  void startCompression() { w().ui.chrominanceBar->setValue(90); }
  void startSaving() { startSave(dir_.filePath(QStringLiteral("při zavření.JPG"))); }
};

// Whatever the job, the close returns at once and empties the views. Picture jobs then end without
// effect, while a save keeps the controller busy and still writes its file.
TEST_P(CloseDuringAJob, ClosesAtOnceAndTheJobEndsUnheard) {
  openGoodPicture();
  JobGate& gate = (*work_).*GetParam().gate;
  // Opening the picture may already have passed this gate, so the end of the held job is counted
  // from here.
  const int finishedBefore = gate.finished;
  gate.close();
  GetParam().start(*this);
  ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));

  w().close();  // returns while the job is still held
  EXPECT_EQ(gate.waiting(), 1);
  EXPECT_FALSE(w().isVisible());
  EXPECT_FALSE(w().ui.sourceView->hasPicture());
  EXPECT_FALSE(w().ui.previewView->hasPicture());
  EXPECT_EQ(w().controller().isIdle(), GetParam().gate != &GatedPictureWork::saves)
      << "a save outlives the window";
  // Destroys the window while the job is still held, so the job has to end without it.
  window_.reset();

  gate.open();
  ASSERT_TRUE(waitUntil([&] { return gate.finished == finishedBefore + 1; }));
  // Gives a late result or message the chance to arrive before the test checks that there was
  // none.
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs_.messages.isEmpty());
  if (GetParam().gate == &GatedPictureWork::saves) {
    EXPECT_FALSE(readFile(dir_.filePath(QStringLiteral("při zavření.JPG"))).isEmpty())
        << "a save runs to its end";
  }
}

// Restore is held at the load gate, as open is.
INSTANTIATE_TEST_SUITE_P(
    Jobs, CloseDuringAJob,
    ::testing::Values(CloseCase{"open", &GatedPictureWork::loads,
                                [](PictureJobsTest& fixture) {
                                  // The cast is valid because the test passes itself, and it is a
                                  // CloseDuringAJob.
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
                                }},
                      CloseCase{"save", &GatedPictureWork::saves,
                                [](PictureJobsTest& fixture) {
                                  static_cast<CloseDuringAJob&>(fixture).startSaving();
                                }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vorlux
