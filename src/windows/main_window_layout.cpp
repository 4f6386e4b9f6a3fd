#include <QGroupBox>
#include <QResizeEvent>
#include <algorithm>

#include "view/picture_view.h"
#include "windows/main_window.h"
#include "windows/twips.h"

namespace vorlux {

// Sizes below zero can only come from a client area smaller than the layout
// was made for (a minimised window, a screen narrower than the minimum width);
// widgets then get size 0 instead.
namespace {
int nonNegative(int size) { return std::max(size, 0); }
}  // namespace

void MainWindow::keepMinimumWidth(const QSize& oldSize) {
  // The designed start size holds: the rule is for the user's later resizing,
  // once the window is shown and its frame is known.
  if (!oldSize.isValid() || !isVisible()) return;
  // A minimised, maximised or full-screen window has the size the window
  // manager gives it; asking for another one there would only start a tug of war.
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const int outerWidth = frameGeometry().width();
  if (outerWidth < kMinimumOuterWidth)
    resize(width() + (kMinimumOuterWidth - outerWidth), height());
}

void MainWindow::layoutFrameStrip() {
  ui.settingsFrame->resize(425, ui.settingsFrame->height());
  ui.vuzeFrame->resize(285, ui.vuzeFrame->height());
  ui.fillerFrame->resize(nonNegative(clientWidth() - 710), ui.fillerFrame->height());
  ui.vuzeFrame->move(ui.fillerFrame->width() + 425, ui.vuzeFrame->y());
}

void MainWindow::layoutViews() {
  PictureView* source = ui.sourceView;
  PictureView* preview = ui.previewView;
  const int viewWidth = twips::roundHalfEven(static_cast<double>(clientWidth()) - 15.0) / 2;
  source->setGeometry(5, source->y(), nonNegative(viewWidth), nonNegative(clientHeight() - 100));
  // The right view takes its place and size from the left view as it really is.
  preview->setGeometry(source->width() + 10, preview->y(), source->width(), source->height());
  followSourceScroll();
}

void MainWindow::followSourceScroll() {
  PictureView* source = ui.sourceView;
  PictureView* preview = ui.previewView;
  if (preview->scrollX() != source->scrollX()) preview->setScrollX(source->scrollX());
  if (preview->scrollY() != source->scrollY()) preview->setScrollY(source->scrollY());
}

}  // namespace vorlux
