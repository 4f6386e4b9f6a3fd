#include "picture_view.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vorlux {

namespace {
constexpr int kSingleStep = 8;

// Logical pixels that hold `devicePixels` at `ratio`, rounded up; the
// tolerance keeps a ratio such as 1.1 from adding a pixel to an exact quotient.
int logicalCeil(int64_t devicePixels, qreal ratio) {
  return static_cast<int>(std::ceil(static_cast<double>(devicePixels) / ratio - 1e-6));
}

// The device pixel at which a logical scroll offset starts.
int deviceOffset(int logical, qreal ratio) {
  return static_cast<int>(std::lround(logical * ratio));
}
}  // namespace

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
  const double ratio = deviceRatio();
  const double centreX = (scrollX() + shown.width() / 2.0) * ratio / zoom_;
  const double centreY = (scrollY() + shown.height() / 2.0) * ratio / zoom_;
  zoom_ = factor;
  updateScrollRanges();
  const QSize after = expectedViewportSize();
  setScrollX(static_cast<int32_t>(std::lround(centreX * zoom_ / ratio - after.width() / 2.0)));
  setScrollY(static_cast<int32_t>(std::lround(centreY * zoom_ / ratio - after.height() / 2.0)));
  viewport()->update();
  return true;
}

bool PictureView::event(QEvent* event) {
  // On a screen of another density the picture covers another logical size.
  if (event->type() == QEvent::ScreenChangeInternal) {
    updateScrollRanges();
    viewport()->update();
  }
  return QAbstractScrollArea::event(event);
}

void PictureView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRanges();
}

void PictureView::scrollContentsBy(int dx, int dy) {
  // Moves what is already on screen; only the uncovered strip is painted. (At
  // a fractional ratio Qt paints everything anew.)
  viewport()->scroll(dx, dy);
}

QSize PictureView::zoomedSize() const {
  const qreal ratio = deviceRatio();
  return {logicalCeil(int64_t(pictureWidth()) * zoom_, ratio),
          logicalCeil(int64_t(pictureHeight()) * zoom_, ratio)};
}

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

// Converts the part of the bitmap under the dirty rectangle straight from its
// B,G,R rows into buffer_, one device pixel each with the background beyond
// the picture, and draws it unscaled: device pixels need no smoothing.
void PictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const qreal ratio = deviceRatio();
  const QRect dirty = event->rect();
  const int left = static_cast<int>(std::floor(dirty.left() * ratio));
  const int top = static_cast<int>(std::floor(dirty.top() * ratio));
  const int width = static_cast<int>(std::ceil((dirty.right() + 1) * ratio)) - left;
  const int height = static_cast<int>(std::ceil((dirty.bottom() + 1) * ratio)) - top;
  if (width <= 0 || height <= 0) return;
  if (buffer_.width() < width || buffer_.height() < height) {
    const QSize grown = QSize(width, height).expandedTo(buffer_.size());
    buffer_ = QImage(grown, QImage::Format_RGB32);
    if (buffer_.isNull()) return;
  }
  // Device pixel -> picture pixel: add the scroll offset, undo the zoom.
  const int64_t originX = int64_t(deviceOffset(scrollX(), ratio)) + left;
  const int64_t originY = int64_t(deviceOffset(scrollY(), ratio)) + top;
  const int64_t zoomedWidth = int64_t(pictureWidth()) * zoom_;
  const int64_t zoomedHeight = int64_t(pictureHeight()) * zoom_;
  // The columns before `covered` show the picture, the rest the background.
  const int covered = static_cast<int>(std::clamp<int64_t>(zoomedWidth - originX, 0, width));
  columns_.resize(covered);
  for (int i = 0; i < covered; ++i) columns_[i] = static_cast<int32_t>(3 * ((originX + i) / zoom_));
  int64_t previousSource = -1;
  for (int j = 0; j < height; ++j) {
    auto* out = reinterpret_cast<QRgb*>(buffer_.scanLine(j));
    const int64_t y = originY + j < zoomedHeight ? (originY + j) / zoom_ : -1;
    if (y >= 0 && y == previousSource) {
      // Zoomed rows repeat: copy the one just converted.
      std::memcpy(out, buffer_.scanLine(j - 1), size_t(width) * sizeof(QRgb));
      continue;
    }
    int i = 0;
    if (y >= 0) {
      const uint8_t* row = picture_->row(static_cast<int>(y));
      for (; i < covered; ++i) {
        const uint8_t* p = row + columns_[i];
        out[i] = 0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
    }
    std::fill(out + i, out + width, kBackground);
    previousSource = y;
  }
  buffer_.setDevicePixelRatio(ratio);
  painter.drawImage(QPointF(left / ratio, top / ratio), buffer_, QRectF(0, 0, width, height));
}

}  // namespace vorlux
