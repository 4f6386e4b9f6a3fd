#include <QCoreApplication>
#include <QGroupBox>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "ffrm.h"
#include "help_window/hfrm.h"
#include "imaging/view/imaging_view.h"
#include "startup/app_state.h"
#include "startup/twips.h"

// Sizes below zero can only come from a client area smaller than the layout
// was made for (a minimised window, a screen narrower than the minimum width);
// widgets then get size 0 instead.
namespace {
int nonNegative(int size) { return std::max(size, 0); }
}  // namespace

void FFRm::Form_Load() {
  LayoutViews();
  OpenDialogPath = Startup::AppFolder;
  SaveDialogPath = Startup::AppFolder;
  layoutFrameStrip();
  HScroll1[0]->setValue(35);
  HScroll1[1]->setValue(25);
}

void FFRm::Form_Resize() {
  const int outerWidth = frameGeometry().width();
  // A minimised, maximised or full-screen window has the size the window
  // manager gives it; asking for another one there would only start a tug of war.
  const bool sizeIsOurs =
      !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  if (sizeIsOurs && outerWidth < kMinimumOuterWidth) {
    // Snap back to the minimum; this resize runs the handler again.
    const QSize before = size();
    resize(width() + (kMinimumOuterWidth - outerWidth), height());
    // During the first display Qt has already sent its pending resize, so it
    // would hold this one back until the next show: deliver it now.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
      setAttribute(Qt::WA_PendingResizeEvent, false);
      QResizeEvent snapped(size(), before);
      QCoreApplication::sendEvent(this, &snapped);
    }
  }
  yieldOnce();
  layoutFrameStrip();
  RefreshPreview();
  LayoutViews();
}

void FFRm::layoutFrameStrip() {
  Frame1[0]->resize(425, Frame1[0]->height());
  Frame1[2]->resize(285, Frame1[2]->height());
  Frame1[1]->resize(nonNegative(ScaleWidth() - 710), Frame1[1]->height());
  Frame1[2]->move(Frame1[1]->width() + 425, Frame1[2]->y());
}

void FFRm::LayoutViews() {
  ImagingView* source = XObr[0];
  ImagingView* preview = XObr[1];
  const int viewWidth = Twips::roundHalfEven(static_cast<double>(ScaleWidth()) - 15.0) / 2;
  source->setGeometry(5, source->y(), nonNegative(viewWidth), nonNegative(ScaleHeight() - 100));
  // The right view takes its place and size from the left view as it really is.
  preview->setGeometry(source->width() + 10, preview->y(), source->width(), source->height());
  followSourceScroll();
}

void FFRm::followSourceScroll() {
  if (XObr[1]->ScrollX() != XObr[0]->ScrollX()) XObr[1]->SetScrollX(XObr[0]->ScrollX());
  if (XObr[1]->ScrollY() != XObr[0]->ScrollY()) XObr[1]->SetScrollY(XObr[0]->ScrollY());
}

void FFRm::XObr_Scroll(int index) {
  // Scrolling the preview leaves the source where it is.
  if (index != 0) return;
  followSourceScroll();
}

void FFRm::Form_Unload() {
  XObr[0]->SetSourceFile(QString());
  XObr[1]->SetSourceFile(QString());
  // The start-up window is long gone by now; only the help window may be open.
  if (helpWindow_) helpWindow_->close();
}
