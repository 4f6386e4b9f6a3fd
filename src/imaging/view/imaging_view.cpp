/*
 * Reports both scroll offsets as 0 and stores the zoom factor exactly as given, without a range
 * check. Of the widget events, only a resize is handed on to QAbstractScrollArea.
 */
#include "imaging_view.h"
ImagingView::ImagingView(QWidget* parent) : QAbstractScrollArea(parent) {}
ImagingView::~ImagingView() = default;
int32_t ImagingView::ScrollX() const { return 0; }
int32_t ImagingView::ScrollY() const { return 0; }
void ImagingView::SetScrollX(int32_t) {}
void ImagingView::SetScrollY(int32_t) {}
void ImagingView::ZoomTo(float f) { zoom_ = f; }
void ImagingView::pictureChanged() {}
void ImagingView::paintEvent(QPaintEvent*) {}
void ImagingView::resizeEvent(QResizeEvent* e) { QAbstractScrollArea::resizeEvent(e); }
void ImagingView::scrollContentsBy(int, int) {}
void ImagingView::updateScrollRanges() {}
