// The view on a screen of another density: this binary runs with
// QT_SCALE_FACTOR set (2 and 1.5, see CMakeLists.txt), and every expectation
// is in device pixels, where 100 % is one picture pixel per device pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <cmath>
#include <optional>
#include <string>

#include "view/device_pixels.h"
#include "view/picture_view.h"

namespace vorlux {

namespace {

qreal expectedRatio() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(); }

class PictureViewDensityTest : public testing::Test {
 protected:
  void SetUp() override {
    view.resize(120, 90);
    view.show();
    settle();
    ratio = view.devicePixelRatioF();
    // Without the ratio in force this binary would test nothing new.
    ASSERT_GT(ratio, 1.0);
    ASSERT_DOUBLE_EQ(ratio, expectedRatio());
  }
  void load(int width, int height) {
    view.setPicture(makePicture(width, height));
    settle();
  }
  static void settle() { QApplication::processEvents(); }
  // The viewport as it is painted, in device pixels.
  QImage shot() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  PictureView view;
  qreal ratio = 1;
};

struct DensityCase {
  int zoom;
  int pictureWidth, pictureHeight;
  int scrollX, scrollY;  // logical; clamped by the view
};

class PictureViewDensity : public PictureViewDensityTest,
                           public testing::WithParamInterface<DensityCase> {};

// Every picture pixel covers zoom x zoom device pixels, the scroll ranges
// are the zoomed picture in logical pixels less the viewport, and the end of
// the range brings the picture's last pixels on screen.
TEST_P(PictureViewDensity, OnePicturePixelPerDevicePixelAtFullSize) {
  const DensityCase& c = GetParam();
  load(c.pictureWidth, c.pictureHeight);
  ASSERT_TRUE(view.zoomTo(c.zoom));
  settle();
  const QSize viewport = view.viewport()->size();
  const int hMax = std::max(0, logicalCeil(c.pictureWidth * c.zoom, ratio) - viewport.width());
  const int vMax = std::max(0, logicalCeil(c.pictureHeight * c.zoom, ratio) - viewport.height());
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), hMax);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), vMax);
  view.setScrollX(c.scrollX);
  view.setScrollY(c.scrollY);
  settle();
  const QImage image = shot();
  ASSERT_EQ(image.width(), static_cast<int>(std::ceil(viewport.width() * ratio)));
  ASSERT_EQ(image.height(), static_cast<int>(std::ceil(viewport.height() * ratio)));
  QPoint offset;
  ASSERT_TRUE(showsPicture(image, QSize(c.pictureWidth, c.pictureHeight), c.zoom, offset));
  // The device offset is the logical scroll offset rounded to a device pixel.
  EXPECT_LE(std::abs(offset.x() - view.scrollX() * ratio), 0.5);
  EXPECT_LE(std::abs(offset.y() - view.scrollY() * ratio), 0.5);
  // At the end of a range the picture's last device pixels are on screen.
  if (view.scrollX() == hMax) {
    EXPECT_GE(offset.x() + image.width(), c.pictureWidth * c.zoom);
  }
  if (view.scrollY() == vMax) {
    EXPECT_GE(offset.y() + image.height(), c.pictureHeight * c.zoom);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureViewDensity,
    testing::Values(DensityCase{1, 200, 150, 0, 0},        // fits in logical pixels
                    DensityCase{1, 201, 151, 0, 0},        // odd: half a logical pixel
                    DensityCase{1, 301, 233, 9999, 9999},  // scrolled to the end
                    DensityCase{1, 301, 233, 7, 3},        // odd offsets
                    DensityCase{2, 150, 100, 13, 5}, DensityCase{2, 151, 99, 9999, 9999},
                    DensityCase{4, 57, 41, 11, 9999}, DensityCase{4, 3, 3, 0, 0}),
    [](const testing::TestParamInfo<DensityCase>& param) {
      const DensityCase& c = param.param;
      return "zoom" + std::to_string(c.zoom) + "_" + std::to_string(c.pictureWidth) + "x" +
             std::to_string(c.pictureHeight) + "_at" + std::to_string(c.scrollX) + "_" +
             std::to_string(c.scrollY);
    });

// The main window copies scroll offsets between its views: the same logical
// offset must show the same picture pixels in both.
TEST_F(PictureViewDensityTest, EqualOffsetsShowTheSamePixels) {
  PictureView other;
  other.resize(view.size());
  other.show();
  for (PictureView* v : {&view, &other}) {
    v->setPicture(makePicture(333, 222));
    v->zoomTo(2);
  }
  settle();
  for (const QPoint& to : {QPoint(17, 29), QPoint(100, 3), QPoint(1, 1)}) {
    view.setScrollX(to.x());
    view.setScrollY(to.y());
    other.setScrollX(view.scrollX());
    other.setScrollY(view.scrollY());
    settle();
    EXPECT_EQ(other.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32), shot());
  }
}

TEST_F(PictureViewDensityTest, ZoomKeepsTheCentrePixel) {
  load(300, 200);
  view.zoomTo(2);
  settle();
  view.setScrollX(70);
  view.setScrollY(40);
  settle();
  const auto centre = [this] {
    const QImage image = shot();
    return pictureAt(image.pixel(image.width() / 2, image.height() / 2));
  };
  const std::optional<QPoint> before = centre();
  ASSERT_TRUE(before);
  for (int zoom : {4, 2}) {
    view.zoomTo(zoom);
    settle();
    const std::optional<QPoint> after = centre();
    ASSERT_TRUE(after) << zoom;
    EXPECT_LE((*after - *before).manhattanLength(), 2) << zoom;
  }
}

// Scrolling moves what is on screen (at a whole ratio) or paints it anew (at
// a fractional one); the window's contents, not a fresh rendering, must show
// the picture without a seam either way.
TEST_F(PictureViewDensityTest, ScrolledScreenContentsStayConsistent) {
  load(200, 150);
  view.zoomTo(2);
  settle();
  view.viewport()->repaint();
  // Moves both ways: the strips they uncover lie on either side.
  for (const QPoint& to : {QPoint(40, 30), QPoint(31, 25), QPoint(35, 12), QPoint(2, 27),
                           QPoint(3, 1), QPoint(1, 2)}) {
    view.setScrollX(to.x());
    view.setScrollY(to.y());
    settle();  // paints what the scrolls left to paint
    ASSERT_EQ(view.scrollX(), to.x());
    ASSERT_EQ(view.scrollY(), to.y());
    // The offscreen platform's window grab holds the window's device pixels,
    // but only as many as the window has logical ones: its top-left part.
    const QImage screen =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect vp = view.viewport()->geometry();
    const QImage part = screen.copy(QRect(vp.topLeft() * ratio, vp.size() * ratio) & screen.rect());
    ASSERT_GE(part.width(), 100);
    QPoint offset;
    ASSERT_TRUE(showsPicture(part, QSize(200, 150), 2, offset)) << to.x() << "," << to.y();
    EXPECT_LE(std::abs(offset.x() - to.x() * ratio), 0.5);
    EXPECT_LE(std::abs(offset.y() - to.y() * ratio), 0.5);
  }
}

}  // namespace

}  // namespace vorlux
