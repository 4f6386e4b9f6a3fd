#pragma once
#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/bitmap.h"

namespace vorlux {

// A shared, immutable picture: the views show it while background work may
// still be reading it.
using SharedPicture = std::shared_ptr<const vorlux::Bitmap>;

// Shows a picture at 100, 200 or 400 %, nearest neighbour so compression
// artefacts stay visible, with scroll bars. 100 % is one picture pixel per
// device pixel on any screen density, so a HiDPI screen shows the picture
// smaller in logical pixels rather than each pixel as a blurred block. Only the
// visible part is painted; no scaled copy of the picture is ever built. Display
// only: the picture work happens elsewhere.
class PictureView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit PictureView(QWidget* parent = nullptr);
  ~PictureView() override;

  // nullptr empties the view.
  void setPicture(SharedPicture picture);
  const SharedPicture& picture() const { return picture_; }
  bool hasPicture() const { return picture_ != nullptr; }

  // Scroll offsets in logical pixels (the scroll bars' values), like every
  // widget size: the views' coupling needs no knowledge of the density.
  int32_t scrollX() const;
  int32_t scrollY() const;
  void setScrollX(int32_t x);
  void setScrollY(int32_t y);

  // Display scale 1, 2 or 4; false (and no change) for any other factor.
  // Kept when a new picture is shown.
  bool zoomTo(int factor);
  int zoom() const { return zoom_; }

  // Painted where there is no picture.
  static constexpr QRgb kBackground = 0xff505050;

 signals:
  // The scroll position changed (by the user or by code).
  void scrolled();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int pictureWidth() const { return picture_ ? picture_->width() : 0; }
  int pictureHeight() const { return picture_ ? picture_->height() : 0; }
  qreal deviceRatio() const { return viewport()->devicePixelRatioF(); }
  // The zoomed picture in logical pixels, rounded up so that its last device
  // pixels can be scrolled into view.
  QSize zoomedSize() const;
  // The viewport size once the scroll bars the picture needs are shown; Qt
  // lays them out later, the ranges must be right at once.
  QSize expectedViewportSize() const;
  void updateScrollRanges();

  SharedPicture picture_;
  int zoom_ = 1;
  QImage buffer_;                 // the part painted, in device pixels, reused
  std::vector<int32_t> columns_;  // byte offset in a bitmap row per device column
};

}  // namespace vorlux
