#include "view/picture_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <cmath>
#include <limits>

#include "device_pixels.h"

namespace vorlux {

using vorlux::Status;

namespace {

QRgb patternAt(int x, int y) {
  return qRgb(10 + 40 * (x % 6), 20 + 60 * (y % 4), 100 + (x * 7 + y * 13) % 150);
}

class PictureViewTest : public testing::Test {
 protected:
  void load(int width, int height) {
    view.setPicture(makePicture(width, height, patternAt));
    settle();
  }

  // Lets Qt show or hide the scroll bars and resize the viewport.
  static void settle() { QApplication::processEvents(); }

  PictureView view;
};

struct ZoomCase {
  int zoom;
  int pictureWidth, pictureHeight;
};

class PictureViewZoom : public PictureViewTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(PictureViewZoom, ScrollRangesAreZoomedPictureLessViewport) {
  const ZoomCase& c = GetParam();
  view.resize(300, 200);
  view.show();
  load(c.pictureWidth, c.pictureHeight);
  EXPECT_TRUE(view.zoomTo(c.zoom));
  EXPECT_EQ(view.zoom(), c.zoom);
  // The ranges are right at once, before Qt has laid the scroll bars out...
  const int hMax = view.horizontalScrollBar()->maximum();
  const int vMax = view.verticalScrollBar()->maximum();
  settle();
  // ...and agree with the viewport Qt has made.
  const QSize viewport = view.viewport()->size();
  const int z = c.zoom;
  EXPECT_EQ(hMax, std::max(0, c.pictureWidth * z - viewport.width()));
  EXPECT_EQ(vMax, std::max(0, c.pictureHeight * z - viewport.height()));
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), hMax);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), vMax);
  EXPECT_EQ(view.horizontalScrollBar()->pageStep(), viewport.width());
  EXPECT_EQ(view.verticalScrollBar()->pageStep(), viewport.height());
  EXPECT_EQ(view.horizontalScrollBar()->isVisible(), hMax > 0);
  EXPECT_EQ(view.verticalScrollBar()->isVisible(), vMax > 0);
}

INSTANTIATE_TEST_SUITE_P(Zooms, PictureViewZoom,
                         testing::Values(ZoomCase{1, 200, 100},  // fits: no bars
                                         ZoomCase{2, 200, 100},  // wider only, at first
                                         ZoomCase{4, 200, 100}, ZoomCase{1, 299, 199},
                                         ZoomCase{2, 140, 60}, ZoomCase{4, 3, 3}));

TEST_F(PictureViewTest, RefusesOtherZoomFactors) {
  view.resize(300, 200);
  load(50, 40);
  view.zoomTo(2);
  for (int bad : {0, -1, 3, 8, 16}) {
    EXPECT_FALSE(view.zoomTo(bad)) << bad;
    EXPECT_EQ(view.zoom(), 2);
  }
  EXPECT_TRUE(view.zoomTo(1));
  EXPECT_EQ(view.zoom(), 1);
}

TEST_F(PictureViewTest, ScrollOffsetsRoundTripAndSignal) {
  view.resize(300, 200);
  view.show();
  load(200, 150);
  view.zoomTo(4);
  settle();
  int scrolls = 0;
  QObject::connect(&view, &PictureView::scrolled, [&] { ++scrolls; });
  view.setScrollX(123);
  view.setScrollY(57);
  EXPECT_EQ(view.scrollX(), 123);
  EXPECT_EQ(view.scrollY(), 57);
  EXPECT_EQ(scrolls, 2);
  view.setScrollX(123);  // no change, no signal
  EXPECT_EQ(scrolls, 2);
  view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_GT(view.scrollX(), 123);
  EXPECT_EQ(scrolls, 3);
  view.setScrollX(1000000);  // held to the range
  EXPECT_EQ(view.scrollX(), view.horizontalScrollBar()->maximum());
  view.setScrollY(-5);
  EXPECT_EQ(view.scrollY(), 0);
}

// The main window lays its views out while they are hidden and copies the
// scroll offsets at once.
TEST_F(PictureViewTest, HiddenViewTakesOffsetsForItsNewSize) {
  view.resize(400, 300);
  load(300, 200);         // fits: nothing to scroll
  view.resize(250, 150);  // hidden: no resize event yet
  view.setScrollX(40);
  view.setScrollY(60);
  EXPECT_EQ(view.scrollX(), 40);
  EXPECT_EQ(view.scrollY(), 60);
  view.show();
  settle();
  EXPECT_EQ(view.scrollX(), 40);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 300 - view.viewport()->width());
}

TEST_F(PictureViewTest, ZoomKeepsTheCentreInView) {
  view.resize(300, 200);
  view.show();
  load(400, 300);
  view.zoomTo(2);
  settle();
  view.setScrollX(250);
  view.setScrollY(100);
  const QSize vp = view.viewport()->size();
  const double cx = (250 + vp.width() / 2.0) / 2, cy = (100 + vp.height() / 2.0) / 2;
  view.zoomTo(4);
  settle();
  const QSize vp4 = view.viewport()->size();
  EXPECT_NEAR((view.scrollX() + vp4.width() / 2.0) / 4, cx, 0.5);
  EXPECT_NEAR((view.scrollY() + vp4.height() / 2.0) / 4, cy, 0.5);
  view.zoomTo(1);  // the whole picture fits no longer: centre as close as the range lets it
  settle();
  EXPECT_EQ(view.scrollX(), std::min(view.horizontalScrollBar()->maximum(),
                                     int(std::lround(cx - view.viewport()->width() / 2.0))));
}

TEST_F(PictureViewTest, ZoomIsKeptForANewPicture) {
  view.resize(300, 200);
  view.show();
  load(100, 80);
  view.zoomTo(4);
  load(120, 90);
  EXPECT_EQ(view.zoom(), 4);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 480 - view.viewport()->width());
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 360 - view.viewport()->height());
  view.setPicture(nullptr);  // emptied: nothing to scroll
  settle();
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.zoom(), 4);
}

QRgb background() { return PictureView::kBackground; }

TEST_F(PictureViewTest, EmptyViewPaintsTheBackground) {
  view.resize(40, 30);
  view.show();
  settle();
  const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(40, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(shot.pixel(x, y), background()) << x << "," << y;
}

struct RenderCase {
  int zoom;
  int scrollX, scrollY;
};

class PictureViewRender : public PictureViewTest, public testing::WithParamInterface<RenderCase> {};

// Every display pixel shows the picture pixel under it, whole blocks of
// zoom x zoom pixels; beyond the picture the background.
TEST_P(PictureViewRender, ShowsNearestPixelBlocks) {
  const RenderCase& c = GetParam();
  view.resize(60, 50);
  view.show();
  load(40, 30);
  view.zoomTo(c.zoom);
  settle();
  view.setScrollX(c.scrollX);
  view.setScrollY(c.scrollY);
  ASSERT_EQ(view.scrollX(), c.scrollX);
  ASSERT_EQ(view.scrollY(), c.scrollY);
  const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int z = c.zoom;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const int px = (x + c.scrollX) / z, py = (y + c.scrollY) / z;
      const QRgb want = px < 40 && py < 30 ? patternAt(px, py) : background();
      ASSERT_EQ(shot.pixel(x, y), want) << "display " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Renders, PictureViewRender,
                         testing::Values(RenderCase{1, 0, 0}, RenderCase{2, 0, 0},
                                         RenderCase{2, 7, 3}, RenderCase{4, 37, 22}));

// Scrolling moves what is on screen and paints only the uncovered strips; the
// window's contents (not a fresh rendering) must still show the picture
// without a seam.
TEST_F(PictureViewTest, ScrolledScreenContentsStayConsistent) {
  view.resize(60, 50);
  view.show();
  load(40, 30);
  view.zoomTo(4);
  settle();
  view.viewport()->repaint();
  for (const QPoint& to : {QPoint(9, 5), QPoint(13, 2), QPoint(1, 30)}) {
    view.setScrollX(to.x());
    view.setScrollY(to.y());
    settle();  // paints what the scrolls left to paint
    const QImage screen =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect vp = view.viewport()->geometry();
    ASSERT_TRUE(screen.rect().contains(vp));
    for (int y = 0; y < vp.height(); ++y)
      for (int x = 0; x < vp.width(); ++x)
        ASSERT_EQ(screen.pixel(vp.x() + x, vp.y() + y),
                  patternAt((x + to.x()) / 4, (y + to.y()) / 4))
            << x << "," << y << " scrolled to " << to.x() << "," << to.y();
  }
}

}  // namespace

}  // namespace vorlux
