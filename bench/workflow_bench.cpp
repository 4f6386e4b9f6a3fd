// The optimisation round as the user meets it, on the 24 MP dragonfly photo,
// against libjpeg-turbo used directly (same run, interleaved):
//   SettingChange: one factor-bar change with a picture loaded (labels,
//     compression into the preview, repaint) against one ReferenceRoundTrip.
//   OpenPhoto: File, Open with the dialog answered (load, sizes, preview,
//     layout, repaint) against tjDecompress2 of the file plus one round trip.
// Counters: ours_ms and ref_ms are medians per run; ratio = ours / reference.
//   SaveAnswering/0: File, Save As of a 170 MP picture (the photo enlarged)
//     with its preview shown: gap_ms is the longest the event loop went
//     without a turn from the menu choice until the file is in place
//     (save_ms), medians per run. /1: the same just after a factor change,
//     the new preview not yet made.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/main_controller.h"
#include "app/user_dialogs.h"
#include "imaging/decoders/picture_decoder.h"
#include "imaging/imaging_context.h"
#include "imaging/io/safe_file_write.h"
#include "imaging/jpeg/jpeg_encoder.h"
#include "imaging/memory/allocator_tuning.h"
#include "imaging/resample/resampler.h"
#include "reference_roundtrip.h"
#include "view/picture_view.h"
#include "windows/main_window.h"

namespace vorlux {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kPhoto = VORLUX_PHOTOS_DIR "/dragonfly-6000x4000-upscaled.jpg";

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& ours,
            const std::vector<double>& ref) {
  state.counters["ours_ms"] = median(ours);
  state.counters["ref_ms"] = median(ref);
  state.counters["ratio"] = median(ours) / median(ref);
}

// The Open dialog answers `openPath` (the photo), Save As `savePath`.
class PhotoDialogs : public UserDialogs {
 public:
  QString openFile(const FileDialogSetup&) override { return openPath; }
  QString saveFile(const FileDialogSetup&) override { return savePath; }
  void message(const QString& text) override { messages << text; }
  QString inputText(const QString&) override { return {}; }
  QString openPath = QString::fromUtf8(kPhoto);
  QString savePath;
  QStringList messages;
};

// Waits for the preview job, then does the paint that follows it now rather
// than at the next frame.
void repaintPreview(MainWindow& window) {
  do {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  } while (window.controller().isBusy());
  window.ui.sourceView->repaint();
  window.ui.previewView->repaint();
  window.ui.compressedSizeLabel->repaint();
}

struct Window {
  PhotoDialogs dialogs;
  MainWindow window{dialogs,
                    {QCoreApplication::applicationDirPath() + QLatin1Char('/'), {}, {}, {}}};
  bool open() {
    window.ui.openAction->trigger();
    repaintPreview(window);
    return window.controller().session().isLoaded() && dialogs.messages.isEmpty();
  }
};

int referenceH(MainWindow& w) {
  return w.controller().session().settings.subsampling == vorlux::Subsampling::Full ||
                 w.controller().session().settings.subsampling == vorlux::Subsampling::Vertical
             ? 1
             : 2;
}
int referenceV(MainWindow& w) {
  return w.controller().session().settings.subsampling == vorlux::Subsampling::Full ||
                 w.controller().session().settings.subsampling == vorlux::Subsampling::Horizontal
             ? 1
             : 2;
}

void SettingChange(benchmark::State& state) {
  Window ui;
  ui.window.show();
  QCoreApplication::processEvents();
  if (!ui.open()) return state.SkipWithError("cannot open the photo");
  MainWindow& w = ui.window;
  vorlux_bench::ReferenceRoundTrip reference;
  const vorlux::Bitmap& bitmap = *w.controller().session().source();
  auto referenceRound = [&] {
    return reference.run(bitmap.pixels(), bitmap.width(), bitmap.height(), bitmap.stride(),
                         w.ui.luminanceBar->value(), w.ui.chrominanceBar->value(), referenceH(w),
                         referenceV(w));
  };
  referenceRound();  // warm, as the window already is

  std::vector<double> ours, ref;
  int factor = 35;
  for (auto _ : state) {
    factor = factor == 35 ? 36 : 35;  // every iteration is a real change
    auto t = Clock::now();
    w.ui.chrominanceBar->setValue(factor);
    repaintPreview(w);
    ours.push_back(msSince(t));
    t = Clock::now();
    benchmark::DoNotOptimize(referenceRound());
    ref.push_back(msSince(t));
    if (!w.controller().session().isLoaded()) return state.SkipWithError("preview failed");
  }
  report(state, ours, ref);
}

void OpenPhoto(benchmark::State& state) {
  Window ui;
  ui.window.show();
  QCoreApplication::processEvents();
  MainWindow& w = ui.window;

  vorlux_bench::ReferenceRoundTrip reference;
  const QByteArray encoded = QFile::encodeName(QString::fromUtf8(kPhoto));
  vorlux_bench::ReferenceOpen open;
  auto referenceOpen = [&] {
    if (!open.run(encoded.constData())) return false;
    reference.run(open.pixels(), open.width(), open.height(), open.pitch(),
                  w.ui.luminanceBar->value(), w.ui.chrominanceBar->value(), referenceH(w),
                  referenceV(w));
    return true;
  };
  if (!ui.open() || !referenceOpen()) return state.SkipWithError("cannot open the photo");

  std::vector<double> ours, ref;
  for (auto _ : state) {
    auto t = Clock::now();
    if (!ui.open()) return state.SkipWithError("open failed");
    ours.push_back(msSince(t));
    t = Clock::now();
    if (!referenceOpen()) return state.SkipWithError("reference failed");
    ref.push_back(msSince(t));
  }
  report(state, ours, ref);
}

// The photo enlarged to 16000 x 10667 and written as a JPEG into `dir`.
QString writeLargePicture(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("large.jpg"));
  QFile file(QString::fromUtf8(kPhoto));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      size_t(bytes.size()));
  vorlux::Bitmap photo, large;
  ImagingContext context;
  std::vector<uint8_t> jpeg;
  if (vorlux::decodeJpegInto(data, photo).status != Status::Ok ||
      vorlux::resample(context, photo, 16000, 10667, large).status != Status::Ok ||
      vorlux::encodeJpeg(context, large, JpegSettings{}, jpeg).status != Status::Ok ||
      vorlux::writeFileAtomically(jpeg, path).status != Status::Ok)
    return {};
  return path;
}

void SaveAnswering(benchmark::State& state) {
  QTemporaryDir dir;
  Window ui;
  ui.dialogs.openPath = writeLargePicture(dir);
  ui.dialogs.savePath = dir.filePath(QStringLiteral("saved.jpg"));
  ui.window.show();
  QCoreApplication::processEvents();
  if (ui.dialogs.openPath.isEmpty() || !ui.open())
    return state.SkipWithError("cannot open the large picture");
  MainWindow& w = ui.window;

  std::vector<double> gaps, saves;
  for (auto _ : state) {
    QFile::remove(ui.dialogs.savePath);
    if (state.range(0) == 1) w.ui.chrominanceBar->setValue(w.ui.chrominanceBar->value() ^ 1);
    const auto start = Clock::now();
    auto turn = start;
    double gap = 0;
    w.ui.saveAsAction->trigger();
    while (!QFileInfo::exists(ui.dialogs.savePath)) {
      gap = std::max(gap, msSince(turn));
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      turn = Clock::now();
    }
    gaps.push_back(std::max(gap, msSince(turn)));
    saves.push_back(msSince(start));
    repaintPreview(w);
    while (!w.controller().isIdle())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (!ui.dialogs.messages.isEmpty()) return state.SkipWithError("the save failed");
  }
  state.counters["gap_ms"] = median(gaps);
  state.counters["save_ms"] = median(saves);
}

BENCHMARK(SettingChange)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenPhoto)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAnswering)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlux

int main(int argc, char** argv) {
  vorlux::tuneAllocator();  // as the program does at start-up
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
