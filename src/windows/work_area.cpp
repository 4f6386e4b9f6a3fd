/*
 * Centres a window by its frame size, working in twips and moving in pixels. Because the frame may
 * not be known yet, a second entry point also installs an event filter that compares later frame
 * sizes with the one first used. On the first real difference it centres again and retires.
 */
#include "windows/work_area.h"

#include <QEvent>
#include <QWidget>

#include "windows/twips.h"

namespace vorlux {

void centreInWorkArea(QWidget& window, const WorkArea& area) {
  const QRect outer = window.frameGeometry();
  const int32_t left = twips::centredPosition(
      area.left, area.width, static_cast<double>(outer.width()) * twips::kPerPixel);
  const int32_t top = twips::centredPosition(
      area.top, area.height, static_cast<double>(outer.height()) * twips::kPerPixel);
  // move() places the frame's top-left corner.
  window.move(twips::toPixels(left), twips::toPixels(top));
}

namespace {

// Centres its window again, once, when the frame first turns out larger than
// the client area it was centred for.
class FrameWatcher : public QObject {
 public:
  FrameWatcher(QWidget& window, const WorkArea& area)
      : QObject(&window),
        window_(window),
        area_(area),
        centredFor_(window.frameGeometry().size()) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &window_ && (type == QEvent::Move || type == QEvent::Resize ||
                                type == QEvent::Show || type == QEvent::WindowStateChange)) {
      const QSize outer = window_.frameGeometry().size();
      if (window_.isVisible() && outer != window_.size() && outer != centredFor_) {
        // Unhooked before the move, since move() can send a Move event back into this filter while
        // the condition still holds.
        window_.removeEventFilter(this);
        centreInWorkArea(window_, area_);
        // Deferred because the object is still running its own eventFilter.
        deleteLater();
      }
    }
    return false;
  }

 private:
  QWidget& window_;
  WorkArea area_;
  QSize centredFor_;
};

}  // namespace

void centreInWorkAreaWhenFramed(QWidget& window, const WorkArea& area) {
  centreInWorkArea(window, area);
  window.installEventFilter(new FrameWatcher(window, area));
}

}  // namespace vorlux
