#pragma once
#include "imaging/imaging_core.h"

#include <QAbstractScrollArea>
#include <cstdint>

// A picture view: the imaging core plus display at 100, 200 or 400 %, nearest
// neighbour so compression artefacts stay visible, with scroll bars. Only the
// visible part is painted; no scaled copy of the picture is ever built.
class ImagingView : public QAbstractScrollArea, public vorlux::ImagingCore {
  Q_OBJECT
 public:
  explicit ImagingView(QWidget* parent = nullptr);
  ~ImagingView() override;

  // Scroll offsets in display pixels (the scroll bars' values).
  int32_t ScrollX() const;
  int32_t ScrollY() const;
  void SetScrollX(int32_t x);
  void SetScrollY(int32_t y);

  // Display scale 1.0, 2.0 or 4.0 (other values BadArgument); kept when a new
  // picture is loaded.
  void ZoomTo(float factor);
  float zoom() const { return zoom_; }

 signals:
  // The scroll position changed (by the user or by code).
  void Scroll();

 protected:
  void pictureChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void updateScrollRanges();
  float zoom_ = 1.0f;
};
