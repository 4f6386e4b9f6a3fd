// The whole "resize by width" command (answer, resample, preview refresh,
// layout) against the same resample done by `vips resize` plus the reference
// JPEG round trip of the result, in one run so the ratio compares like with
// like on this machine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "app/main_controller.h"
#include "app/user_dialogs.h"
#include "imaging/io/picture_file.h"
#include "imaging/resample/resampler.h"
#include "reference_roundtrip.h"
#include "view/picture_view.h"
#include "windows/main_window.h"

namespace vorlux {
namespace {

// Drives a real main window through its actions, with dialogs answered from a queue, and times it
// beside vips child processes and an in-process reference round trip. Two lazily built cases
// supply the pictures, and their files share one scratch directory, so the costly preparation
// happens before the timed loops. The reporter keeps real and CPU times by benchmark name; main
// then finds them by prefix and sets the command against the sum of the other two. The
// QApplication has to exist before the benchmarks run, since they create widgets.
class AnsweringDialogs : public UserDialogs {
 public:
  // One queue serves the open, save and text dialogs, so answers must be pushed in the order the
  // dialogs will ask.
  std::deque<QString> answers;
  QString openFile(const FileDialogSetup&) override { return next(); }
  QString saveFile(const FileDialogSetup&) override { return next(); }
  void message(const QString& text) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  QString inputText(const QString&) override { return next(); }

 private:
  QString next() {
    // With nothing queued the answer is a null string, so an unexpected dialog does not stall the
    // run.
    if (answers.empty()) return {};
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
};

struct Case {
  // Used for the file name of the resized picture; benchmark names come from the VORLUX_CASE
  // argument instead.
  const char* name;
  int targetWidth;
  QString picture;    // opened by the command
  QString vipsInput;  // the same picture, decoded, in vips' own format
  // Size of the source picture, from which the scale and the target height are computed.
  int width = 0, height = 0;
};

// One directory for the whole process. QTemporaryDir replaces the XXXXXX with a unique suffix and
// deletes the directory when the static object is destroyed at exit.
QTemporaryDir* scratch() {
  // Outputs of vips go to memory-backed storage when there is some.
  static QTemporaryDir dir(QDir("/dev/shm").exists()
                               ? QStringLiteral("/dev/shm/vorlux-bench-XXXXXX")
                               : QDir::tempPath() + "/vorlux-bench-XXXXXX");
  return &dir;
}

// CPU time of the finished child processes so far, in milliseconds.
double childCpuMs() {
  rusage usage{};
  // Only children already waited for are counted, which runVips ensures by waiting for each
  // process to finish.
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// vips runs in child processes: their CPU time becomes the "cpu_ms" counter.
void reportChildCpu(benchmark::State& state, double sinceMs) {
  // kAvgIterations divides by the iteration count: 1000 ms over 5 iterations is reported as 200
  // ms.
  state.counters["cpu_ms"] =
      benchmark::Counter(childCpuMs() - sinceMs, benchmark::Counter::kAvgIterations);
}

// Arguments go straight to the process without a shell, so paths need no quoting.
bool runVips(const QStringList& args) {
  QProcess vips;
  vips.start(QStringLiteral("vips"), args);
  // The -1 removes the time limit, as a large resize may outlast the default one. The wait also
  // fails if vips could not be started, and a crash is told apart from a normal exit before the
  // exit code is looked at.
  return vips.waitForFinished(-1) && vips.exitStatus() == QProcess::NormalExit &&
         vips.exitCode() == 0;
}

Case& dragonfly() {
  static Case c = [] {
    Case d{"dragonfly-24MP-to-1500",
           1500,
           QStringLiteral(VORLUX_PHOTOS_DIR) + "/dragonfly-6000x4000-upscaled.jpg",
           {}};
    d.vipsInput = scratch()->filePath("dragonfly.v");
    // Decoding the JPEG here, once, keeps it out of the timed vips resize.
    runVips({"copy", d.picture, d.vipsInput});
    // Must match the file: BM_Command compares the opened width with it, and BM_Vips derives its
    // scale from it.
    d.width = 6000, d.height = 4000;
    return d;
  }();
  return c;
}

Case& small() {
  static Case c = [] {
    Case s{"640x480-to-8000", 8000, scratch()->filePath("small.png"), {}};
    QImage image(640, 480, QImage::Format_RGB888);
    // The fixed seed and the fixed row-by-row order give the same blue noise in every run. Red and
    // green are ramps: x = 320 gives 320 * 255 / 640 = 127.
    QRandomGenerator noise(7);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        image.setPixelColor(x, y, QColor(x * 255 / 640, y * 255 / 480, noise.bounded(256)));
    image.save(s.picture);
    s.vipsInput = scratch()->filePath("small.v");
    runVips({"copy", s.picture, s.vipsInput});
    s.width = 640, s.height = 480;
    return s;
  }();
  return c;
}

void BM_Command(benchmark::State& state, Case& (*which)()) {
  Case& c = which();
  AnsweringDialogs dialogs;
  MainWindow window(dialogs);
  window.show();
  // Turns the event loop at least once before asking isBusy(), then goes on until the controller
  // has finished.
  const auto waitForPreview = [&] {
    do {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    } while (window.controller().isBusy());
  };
  // Queued before the trigger, because the action asks for the file name through the dialogs.
  dialogs.answers.push_back(c.picture);
  window.ui.openAction->trigger();
  waitForPreview();
  const auto widthOf = [](PictureView* view) {
    // A view without a picture counts as width 0, so the checks below need no separate case for
    // it.
    return view->hasPicture() ? view->picture()->width() : 0;
  };
  if (widthOf(window.ui.sourceView) != c.width) {
    state.SkipWithError("the picture did not open");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, the second iteration would resize the previous result, 1500 wide to 1500,
    // instead of the full picture. It runs with the timer paused.
    window.ui.restoreAction->trigger();  // back to the full picture
    waitForPreview();
    dialogs.answers.push_back(QString::number(c.targetWidth));
    state.ResumeTiming();
    window.ui.resizeByWidthAction->trigger();
    // Inside the timed part, so the figure covers the work up to the finished preview and not just
    // the trigger.
    waitForPreview();
  }
  if (widthOf(window.ui.previewView) != c.targetWidth) state.SkipWithError("no resized preview");
}

void BM_Vips(benchmark::State& state, Case& (*which)()) {
  Case& c = which();
  // 1500 / 6000 = 0.25 for the photo and 8000 / 640 = 12.5 for the small picture.
  const double scale = double(c.targetWidth) / c.width;
  const QString out = scratch()->filePath("out.v");
  // Taken after which(), whose first call may run vips to convert the picture; that time must not
  // be counted.
  const double cpuBefore = childCpuMs();
  for (auto _ : state) {
    // Seventeen significant digits carry a double through text unchanged; the default of six could
    // alter the scale.
    if (!runVips({"resize", c.vipsInput, out, QString::number(scale, 'g', 17), "--kernel",
                  "lanczos3"})) {
      state.SkipWithError("vips resize failed");
      return;
    }
  }
  reportChildCpu(state, cpuBefore);
}

// Start-up plus reading the input and writing an output of the result's size,
// estimated as half of copying the input plus half of copying the output.
void BM_VipsCopies(benchmark::State& state, Case& (*which)()) {
  Case& c = which();
  const double scale = double(c.targetWidth) / c.width;
  const QString resized = scratch()->filePath(QStringLiteral("resized-%1.v").arg(c.name));
  const QString out = scratch()->filePath("copy.v");
  // Made untimed and only once per case, since the file stays in the scratch directory for later
  // calls.
  if (!QFile::exists(resized))
    runVips(
        {"resize", c.vipsInput, resized, QString::number(scale, 'g', 17), "--kernel", "lanczos3"});
  const double cpuBefore = childCpuMs();
  for (auto _ : state) {
    // Each iteration times both copies together, so users of the figure have to halve it.
    if (!runVips({"copy", c.vipsInput, out}) || !runVips({"copy", resized, out})) {
      state.SkipWithError("vips copy failed");
      return;
    }
  }
  reportChildCpu(state, cpuBefore);
}

void BM_Reference(benchmark::State& state, Case& (*which)()) {
  Case& c = which();
  // The round trip of the resized picture, with the settings a new window
  // starts with: factors 25 and 35, chroma halved both ways.
  const vorlux::Result<vorlux::LoadedPicture> source = vorlux::loadPictureFile(c.picture);
  vorlux::Bitmap b;
  // Keeps the proportions, rounded to whole rows: 1500 / 6000 * 4000 = 1000, and 8000 / 640 * 480
  // = 6000.
  const auto height = std::lround(double(c.targetWidth) / c.width * c.height);
  if (!source.ok() || !vorlux::resample(source.value.bitmap, c.targetWidth, int(height), b).ok()) {
    state.SkipWithError("could not make the resized picture");
    return;
  }
  // Lives outside the loop, so all iterations share one instance and its construction is not
  // timed.
  vorlux_bench::ReferenceRoundTrip reference;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        reference.run(b.pixels(), b.width(), b.height(), b.stride(), 25, 35, 2, 2));
}

// Collects real and CPU times (all threads, or the vips processes) by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    // Negative values mean "no result", which main tests for before dividing.
    double realMs = -1, cpuMs = -1;
  };
  std::map<std::string, Times> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Leaves out failed runs and the aggregate rows, such as means, that repetitions add.
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const auto child = r.counters.find("cpu_ms");
      // The process's own CPU time does not include its children, so the vips benchmarks supply
      // theirs through the counter and the others fall back on the library's figure.
      times[r.benchmark_name()] = {r.GetAdjustedRealTime(), child != r.counters.end()
                                                                ? double(child->second)
                                                                : r.GetAdjustedCPUTime()};
    }
  }
};

}  // namespace

// The name is used twice: as the function that supplies the case and as the text after the slash
// in the benchmark's name, which main searches for.
#define VORLUX_CASE(bench, name, iterations) \
  BENCHMARK_CAPTURE(bench, name, name)       \
      ->Unit(benchmark::kMillisecond)        \
      ->UseRealTime()                        \
      ->MeasureProcessCPUTime()              \
      ->Iterations(iterations)
VORLUX_CASE(BM_Command, dragonfly, 10);
VORLUX_CASE(BM_Vips, dragonfly, 5);
VORLUX_CASE(BM_VipsCopies, dragonfly, 5);
VORLUX_CASE(BM_Reference, dragonfly, 10);
VORLUX_CASE(BM_Command, small, 3);
VORLUX_CASE(BM_Vips, small, 3);
VORLUX_CASE(BM_VipsCopies, small, 3);
VORLUX_CASE(BM_Reference, small, 3);

}  // namespace vorlux

int main(int argc, char** argv) {
  // Has to be set before QApplication is constructed, which picks the platform plugin; a value
  // already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  vorlux::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ncommand / (vips resize + reference round trip), lower is better:\n");
  // These must be the names given to VORLUX_CASE.
  for (const char* name : {"dragonfly", "small"}) {
    const auto at = [&](const char* bench) {
      // rfind with position 0 is a starts-with test. The slash after the benchmark name keeps
      // "BM_Vips/small/" from matching BM_VipsCopies.
      for (const auto& [key, t] : reporter.times)
        if (key.rfind(std::string(bench) + "/" + name + "/", 0) == 0) return t;
      return vorlux::RatioReporter::Times{};
    };
    const auto ours = at("BM_Command"), vips = at("BM_Vips"), reference = at("BM_Reference"),
               copies = at("BM_VipsCopies");
    // Skips a case when one of the three needed times is absent, for instance after filtering.
    if (ours.realMs <= 0 || vips.realMs <= 0 || reference.realMs <= 0) continue;
    // With a command of 60 ms, vips 80, reference 40 and copies 40, the ratio is 60 / 120 = 0.50;
    // net vips is 80 - 20 = 60, giving 60 / 100 = 0.60.
    const auto line = [&](const char* what, double o, double v, double r, double c) {
      std::printf("%s %s: command %.1f ms / (vips %.1f ms + reference %.1f ms) = %.2f", name, what,
                  o, v, r, o / (v + r));
      // vips net of its start-up and file I/O: half of copying input and output.
      if (c > 0 && v - c / 2 > 0)
        std::printf("; vips net %.1f ms, ratio %.2f", v - c / 2, o / (v - c / 2 + r));
      std::printf("\n");
    };
    line("real", ours.realMs, vips.realMs, reference.realMs, copies.realMs);
    line("cpu ", ours.cpuMs, vips.cpuMs, reference.cpuMs, copies.cpuMs);
  }
  benchmark::Shutdown();
  return 0;
}
