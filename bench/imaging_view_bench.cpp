// Painting cost of PictureView with a 24-megapixel photograph: a full repaint
// of a 1200 x 800 view and a scroll step, at 100 % and 400 %.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <memory>
#include <span>

#include "imaging/decoders/picture_decoder.h"
#include "view/picture_view.h"

namespace vorlux {
namespace {

// The view is built on the first call and then shared by both benchmarks, so zoom and scroll
// position carry over from one to the next. If the photo cannot be opened or decoded, the view
// stays without a picture, which main checks.
PictureView* photoView() {
  static PictureView* view = [] {
    auto* v = new PictureView;
    v->resize(1200, 800);
    QFile file(QStringLiteral(VORLUX_PHOTOS_DIR "/dragonfly-6000x4000-upscaled.jpg"));
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      vorlux::Result<vorlux::DecodedPicture> picture = vorlux::decodePicture(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<size_t>(bytes.size())));
      if (picture.status == vorlux::Status::Ok)
        v->setPicture(std::make_shared<const vorlux::Bitmap>(std::move(picture.value.bitmap)));
    }
    v->show();
    // Handles the events from showing the view here, outside the timed loops.
    QApplication::processEvents();
    return v;
  }();
  return view;
}

void fullRepaint(benchmark::State& state) {
  PictureView* view = photoView();
  view->zoomTo(static_cast<int>(state.range(0)));
  view->setScrollX(view->horizontalScrollBar()->maximum() / 3);
  view->setScrollY(view->verticalScrollBar()->maximum() / 3);
  // Paints what the zoom and scroll left pending, so the first timed round does not include it.
  QApplication::processEvents();
  for (auto _ : state) {
    // update() only schedules a paint; processEvents() then carries it out within the timed round.
    view->viewport()->update();
    QApplication::processEvents();
  }
}

// A wheel-sized scroll: the screen contents move, a strip is painted.
void scrollStep(benchmark::State& state) {
  PictureView* view = photoView();
  view->zoomTo(static_cast<int>(state.range(0)));
  QApplication::processEvents();
  int step = 24;
  for (auto _ : state) {
    // Turns round before passing either end: at position 0 with step -24 the target would be -24,
    // so the step becomes 24.
    if (view->scrollY() + step > view->verticalScrollBar()->maximum() || view->scrollY() + step < 0)
      step = -step;
    view->setScrollY(view->scrollY() + step);
    QApplication::processEvents();  // paints the strip and flushes, as the event loop would
  }
}

BENCHMARK(fullRepaint)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(scrollStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlux

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin when constructed; a value already
  // set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // The first call loads the photo, after QApplication exists, as widgets require, and before any
  // timing.
  if (!vorlux::photoView()->hasPicture()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
