// The job runner and the preview pipeline on plain threads, so that the
// ThreadSanitizer build checks their hand-overs: results arrive on the
// thread that started the job, only the newest one, and a runner that goes
// first leaves its jobs to end unheard.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "app/job_runner.h"
#include "app/main_view.h"
#include "app/preview_pipeline.h"
#include "app/session.h"
#include "app/size_texts.h"
#include "app/status_check.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "support/plain_thread_executor.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

namespace vorlux {
namespace {

// Four overlapping jobs return their own index; each start supersedes the job before it, so only 3
// may be delivered.
TEST(JobRunner, OnlyTheNewestResultArrivesAndOnTheStartingThread) {
  auto executor = std::make_shared<PlainThreadExecutor>();
  JobRunner runner(executor);
  const std::thread::id starter = std::this_thread::get_id();
  std::atomic<bool> go{false};
  std::atomic<int> stopped{0};
  std::vector<int> delivered;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop moves on while the job runs. The flag and
    // the counter are shared by reference, so they are atomic and must outlive the jobs' use of
    // them.
    runner.start<Result<int>>(
        [i, &go, &stopped](std::stop_token stop) {
          while (!go && !stop.stop_requested()) std::this_thread::yield();
          if (stop.stop_requested()) ++stopped;
          return Result<int>{Status::Ok, {}, i};
        },
        [&](Result<int> result) {
          EXPECT_EQ(std::this_thread::get_id(), starter);
          // The vector has no lock; that is sound only because the handler runs on the starting
          // thread, as the line above checks.
          delivered.push_back(result.value);
        });
  }
  go = true;
  ASSERT_TRUE(waitUntil([&] { return !runner.isRunning(); }));
  // Superseded jobs may still be winding down when the runner already reports idle, so their count
  // is awaited separately: 4 started less the newest makes 3.
  ASSERT_TRUE(waitUntil([&] { return stopped == 3; })) << "each superseded job is told to stop";
  // Runs whatever is still queued, so that a stale result would show up in the list before it is
  // compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered, std::vector<int>{3});
}

struct ThrowCase {
  const char* name;
  std::function<void()> fault;
  Status expected;
  const char* message;
};

class JobRunnerFaults : public testing::TestWithParam<ThrowCase> {};

TEST_P(JobRunnerFaults, AnExceptionBecomesAFailedResult) {
  auto executor = std::make_shared<PlainThreadExecutor>();
  JobRunner runner(executor);
  std::vector<Result<int>> delivered;
  runner.start<Result<int>>(
      [fault = GetParam().fault](std::stop_token) {
        fault();
        return Result<int>{};
      },
      [&](Result<int> result) { delivered.push_back(result); });
  ASSERT_TRUE(waitUntil([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered.front().status, GetParam().expected);
  EXPECT_EQ(delivered.front().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, JobRunnerFaults,
    testing::Values(ThrowCase{"memory", [] { throw std::bad_alloc(); }, Status::OutOfMemory, ""},
                    ThrowCase{"thread",
                              [] {
                                // The what() text of a system_error is the given text, a colon and
                                // the error code's own message, which gives the expected string
                                // below. The thrown 42 is no std::exception and has no text to
                                // pass on.
                                throw std::system_error(
                                    std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "no thread");
                              },
                              Status::Failed, "no thread: Resource temporarily unavailable"},
                    ThrowCase{"notAnException", [] { throw 42; }, Status::Failed, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(JobRunner, CancelledOrOrphanedJobsEndUnheard) {
  auto executor = std::make_shared<PlainThreadExecutor>();
  std::atomic<bool> go{false};
  int delivered = 0;
  // The job ignores its stop token and spins until the flag is set, so it is certainly unfinished
  // when its runner is cancelled or destroyed.
  const auto heldJob = [&go](std::stop_token) {
    while (!go) std::this_thread::yield();
    return Result<int>{};
  };
  JobRunner cancelled(executor);
  cancelled.start<Result<int>>(heldJob, [&](Result<int>) { ++delivered; });
  cancelled.cancel();
  // The runner counts as idle at once, although the job's thread is still spinning.
  EXPECT_FALSE(cancelled.isRunning());
  {
    // Leaving this block destroys the runner while its job is held. The destructor must not wait
    // for the job, as the flag is set only afterwards and the test would hang.
    JobRunner orphaning(executor);
    orphaning.start<Result<int>>(heldJob, [&](Result<int>) { ++delivered; });
  }
  // This has to come before the executor is released: joining jobs that still wait for the flag
  // would never end.
  go = true;
  executor.reset();  // joins both jobs
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered, 0);
}

// The window as the pipeline sees it, without widgets.
class RecordingView : public MainView {
 public:
  Picture preview;
  QString compressedText, qualityText;
  bool busy = false;
  void showSourcePicture(Picture) override {}
  void showPreview(Picture picture, const QString& text) override {
    preview = std::move(picture);
    compressedText = text;
    // A new preview drops the old figures, so a quality text found at the end was set after the
    // last preview arrived.
    qualityText.clear();
  }
  void setQualityText(const QString& text) override { qualityText = text; }
  void setSourceSizeText(const QString&) override {}
  void setFileSizeText(const QString&) override {}
  void setFactorTexts(const QString&, const QString&) override {}
  void setCaption(const QString&) override {}
  void setPicturesVisible(bool) override {}
  void setPictureCommandsEnabled(bool) override {}
  void setMagnification(int) override {}
  void layoutViews() override {}
  void setBusyPointer(bool b) override { busy = b; }
};

Picture gradient(int width, int height) {
  Bitmap bitmap;
  EXPECT_EQ(Bitmap::create(width, height, bitmap), Status::Ok);
  // Here x counts bytes, not pixels, and the mask wraps the ramp: x = 36, y = 2 gives 252 + 6 =
  // 258, stored as 2.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 3 * width; ++x) bitmap.row(y)[x] = uint8_t((x * 7 + y * 3) & 0xFF);
  return std::make_shared<const Bitmap>(std::move(bitmap));
}

TEST(PreviewPipelineThreads, RapidChangesShowTheNewestPreviewAndItsFigures) {
  auto executor = std::make_shared<PlainThreadExecutor>();
  ScriptedDialogs dialogs;
  RecordingView view;
  Session session(QStringLiteral("/tmp/"));
  session.paths.source = QStringLiteral("/tmp/obrázek.png");
  session.setSource(gradient(320, 240));
  StatusCheck check(dialogs, [] {});
  JobRunner pictureJobs(executor);
  // Declared after everything it is given, so it is destroyed first, while the session, view and
  // runner still exist.
  PreviewPipeline pipeline(session, view, makeCorePictureWork(), check, executor, pictureJobs);
  int settled = 0;
  QObject::connect(&pipeline, &PreviewPipeline::settled, [&] { ++settled; });

  // No events are processed between the four requests, so they pile up; the session is left with
  // factor 200, the one the final preview must show.
  for (int factor : {10, 60, 120, 200}) {
    session.settings.chrominanceFactor = factor;
    pipeline.refresh();
  }
  EXPECT_TRUE(view.busy);
  ASSERT_TRUE(waitUntil([&] { return pipeline.isIdle(); }));
  QCoreApplication::processEvents();
  // Four requests end in a single settled signal, not one for each.
  EXPECT_EQ(settled, 1);
  EXPECT_TRUE(dialogs.messages.isEmpty());
  std::vector<uint8_t> newest;
  // The expected size comes from encoding the source directly with the session's final settings,
  // independently of the pipeline.
  ASSERT_EQ(encodeJpeg(*session.source(), session.settings, newest).status, Status::Ok);
  EXPECT_EQ(view.compressedText, size_text::compressed(static_cast<int64_t>(newest.size())));
  ASSERT_TRUE(view.preview);
  EXPECT_FALSE(view.qualityText.isEmpty());
  EXPECT_FALSE(view.busy);
}

}  // namespace
}  // namespace vorlux

int main(int argc, char** argv) {
  // The application object must exist before the tests run, since they call processEvents to
  // receive results handed over from other threads.
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
