#pragma once
#include <QAbstractScrollArea>
#include <QImage>
#include <cstdint>
#include <vector>

#include "imaging/imaging_core.h"

// A picture view: the imaging core plus display at 100, 200 or 400 %, nearest
// neighbour so compression artefacts stay visible, with scroll bars. Only the
// visible part is painted; no scaled copy of the picture is ever built.
class ImagingView : public QAbstractScrollArea, public vorlux::ImagingCore {
  Q_OBJECT
 public:
  explicit ImagingView(QWidget* parent = nullptr);
  ~ImagingView() override;
  // The widget's resize, not the core's.
  using QAbstractScrollArea::resize;

  // Scroll offsets in display pixels (the scroll bars' values).
  int32_t ScrollX() const;
  int32_t ScrollY() const;
  void SetScrollX(int32_t x);
  void SetScrollY(int32_t y);

  // Display scale 1.0, 2.0 or 4.0 (other values BadArgument); kept when a new
  // picture is loaded.
  void ZoomTo(float factor);
  float zoom() const { return zoom_; }

  // Painted where there is no picture.
  static constexpr QRgb kBackground = 0xff505050;

 signals:
  // The scroll position changed (by the user or by code).
  void Scroll();

 protected:
  void pictureChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  QSize zoomedSize() const;
  // The viewport size once the scroll bars the picture needs are shown; Qt
  // lays them out later, the ranges must be right at once.
  QSize expectedViewportSize() const;
  void updateScrollRanges();
  void paintPicture(QPainter& painter, const QRect& area);

  float zoom_ = 1.0f;
  QImage buffer_;                 // visible part in display pixels, reused
  std::vector<int32_t> columns_;  // byte offset in a bitmap row per display column
};
