// Painting cost of ImagingView with a 24-megapixel photograph: a full repaint
// of a 1200 x 800 view and a scroll step, at 100 % and 400 %.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include "imaging/view/imaging_view.h"

namespace {

ImagingView* photoView() {
  static ImagingView* view = [] {
    auto* v = new ImagingView;
    v->resize(1200, 800);
    v->SetSourceFile(VORLUX_PHOTOS_DIR "/dragonfly-6000x4000-upscaled.jpg");
    v->show();
    QApplication::processEvents();
    return v;
  }();
  return view;
}

void fullRepaint(benchmark::State& state) {
  ImagingView* view = photoView();
  view->ZoomTo(float(state.range(0)));
  view->SetScrollX(view->horizontalScrollBar()->maximum() / 3);
  view->SetScrollY(view->verticalScrollBar()->maximum() / 3);
  QApplication::processEvents();
  for (auto _ : state) {
    view->viewport()->update();
    QApplication::processEvents();
  }
}

// A wheel-sized scroll: the screen contents move, a strip is painted.
void scrollStep(benchmark::State& state) {
  ImagingView* view = photoView();
  view->ZoomTo(float(state.range(0)));
  QApplication::processEvents();
  int step = 24;
  for (auto _ : state) {
    if (view->ScrollY() + step > view->verticalScrollBar()->maximum() || view->ScrollY() + step < 0)
      step = -step;
    view->SetScrollY(view->ScrollY() + step);
    QApplication::processEvents();  // paints the strip and flushes, as the event loop would
  }
}

BENCHMARK(fullRepaint)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(scrollStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (photoView()->LastError() != 0) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
