#include "picture_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vorlux {

namespace {
constexpr int kSingleStep = 8;
}

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Every paint covers its whole rectangle: no background fill beforehand.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bar->setSingleStep(kSingleStep);
    connect(bar, &QScrollBar::valueChanged, this, [this] { emit scrolled(); });
  }
  updateScrollRanges();
}

PictureView::~PictureView() = default;

void PictureView::setPicture(SharedPicture picture) {
  picture_ = std::move(picture);
  updateScrollRanges();
  viewport()->update();
}

int32_t PictureView::scrollX() const { return horizontalScrollBar()->value(); }
int32_t PictureView::scrollY() const { return verticalScrollBar()->value(); }
// A hidden view gets no resize events, so its ranges are brought up to date
// first: a view laid out while hidden must still take the offsets it is given.
void PictureView::setScrollX(int32_t x) {
  updateScrollRanges();
  horizontalScrollBar()->setValue(x);
}
void PictureView::setScrollY(int32_t y) {
  updateScrollRanges();
  verticalScrollBar()->setValue(y);
}

bool PictureView::zoomTo(int factor) {
  if (factor != 1 && factor != 2 && factor != 4) return false;
  if (factor == zoom_) return true;
  // The picture point at the centre of what is visible stays at the centre.
  const QSize before = expectedViewportSize();
  const QSize shown = zoomedSize().boundedTo(before);
  const double centreX = (scrollX() + shown.width() / 2.0) / zoom_;
  const double centreY = (scrollY() + shown.height() / 2.0) / zoom_;
  zoom_ = factor;
  updateScrollRanges();
  const QSize after = expectedViewportSize();
  setScrollX(static_cast<int32_t>(std::lround(centreX * zoom_ - after.width() / 2.0)));
  setScrollY(static_cast<int32_t>(std::lround(centreY * zoom_ - after.height() / 2.0)));
  viewport()->update();
  return true;
}

void PictureView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRanges();
}

void PictureView::scrollContentsBy(int dx, int dy) {
  // Moves what is already on screen; only the uncovered strip is painted.
  viewport()->scroll(dx, dy);
}

QSize PictureView::zoomedSize() const { return {pictureWidth() * zoom_, pictureHeight() * zoom_}; }

QSize PictureView::expectedViewportSize() const {
  // With "as needed" policies a bar shows when its range is not empty, and a
  // shown bar can make the other one needed too.
  const QSize full = maximumViewportSize();
  const QSize picture = zoomedSize();
  const int barHeight = horizontalScrollBar()->sizeHint().height();
  const int barWidth = verticalScrollBar()->sizeHint().width();
  bool horizontal = false, vertical = false;
  for (int pass = 0; pass < 2; ++pass) {
    horizontal = picture.width() > full.width() - (vertical ? barWidth : 0);
    vertical = picture.height() > full.height() - (horizontal ? barHeight : 0);
  }
  return {std::max(0, full.width() - (vertical ? barWidth : 0)),
          std::max(0, full.height() - (horizontal ? barHeight : 0))};
}

void PictureView::updateScrollRanges() {
  const QSize view = expectedViewportSize();
  const QSize picture = zoomedSize();
  horizontalScrollBar()->setPageStep(std::max(1, view.width()));
  verticalScrollBar()->setPageStep(std::max(1, view.height()));
  horizontalScrollBar()->setRange(0, std::max(0, picture.width() - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, picture.height() - view.height()));
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect dirty = event->rect();
  const QRect picture(QPoint(-scrollX(), -scrollY()), zoomedSize());
  const QRect area = dirty & picture;
  for (const QRect& r : QRegion(dirty).subtracted(QRegion(area)))
    painter.fillRect(r, QColor::fromRgb(kBackground));
  if (picture_ && !area.isEmpty()) paintPicture(painter, area);
}

// Converts the part of the bitmap under `area` (viewport coordinates, inside
// the picture) straight from its B,G,R rows into buffer_, in device pixels,
// and draws it unscaled.
void PictureView::paintPicture(QPainter& painter, const QRect& area) {
  const vorlux::Bitmap& bmp = *picture_;
  const qreal dpr = viewport()->devicePixelRatioF();
  const int left = static_cast<int>(std::floor(area.left() * dpr));
  const int top = static_cast<int>(std::floor(area.top() * dpr));
  const int width = static_cast<int>(std::ceil((area.right() + 1) * dpr)) - left;
  const int height = static_cast<int>(std::ceil((area.bottom() + 1) * dpr)) - top;
  if (buffer_.width() < width || buffer_.height() < height) {
    const QSize grown = QSize(width, height).expandedTo(buffer_.size());
    buffer_ = QImage(grown, QImage::Format_RGB32);
    if (buffer_.isNull()) return;
  }
  // Device pixel -> picture pixel: undo the device ratio, the scroll offset
  // and the zoom.
  const double scale = zoom_ * dpr;
  const double originX = scrollX() * dpr, originY = scrollY() * dpr;
  columns_.resize(width);
  for (int i = 0; i < width; ++i) {
    const int x = static_cast<int>(std::floor((left + i + originX) / scale));
    columns_[i] = 3 * std::clamp(x, 0, bmp.width() - 1);
  }
  int previousSource = -1;
  for (int j = 0; j < height; ++j) {
    const int y =
        std::clamp(static_cast<int>(std::floor((top + j + originY) / scale)), 0, bmp.height() - 1);
    auto* out = reinterpret_cast<QRgb*>(buffer_.scanLine(j));
    if (y == previousSource) {
      // Zoomed rows repeat: copy the one just converted.
      std::memcpy(out, buffer_.scanLine(j - 1), size_t(width) * sizeof(QRgb));
      continue;
    }
    const uint8_t* row = bmp.row(y);
    for (int i = 0; i < width; ++i) {
      const uint8_t* p = row + columns_[i];
      out[i] = 0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    previousSource = y;
  }
  buffer_.setDevicePixelRatio(dpr);
  painter.drawImage(QPointF(left / dpr, top / dpr), buffer_, QRectF(0, 0, width, height));
}

}  // namespace vorlux
