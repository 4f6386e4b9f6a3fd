#include "imaging/view/imaging_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

using vorlux::Status;

namespace {

QRgb colourAt(int x, int y) {
  return qRgb(10 + 40 * (x % 6), 20 + 60 * (y % 4), 100 + (x * 7 + y * 13) % 150);
}

class ImagingViewTest : public testing::Test {
 protected:
  // A lossless picture file whose pixel (x, y) is colourAt(x, y).
  QString writePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, colourAt(x, y));
    const QString path = dir.filePath(QString("obrázek %1x%2.bmp").arg(width).arg(height));
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
  }

  void load(int width, int height) {
    view.SetSourceFile(writePicture(width, height));
    ASSERT_EQ(view.LastError(), 0);
    ASSERT_EQ(view.ImageWidth(), width);
    settle();
  }

  // Lets Qt show or hide the scroll bars and resize the viewport.
  static void settle() { QApplication::processEvents(); }

  QTemporaryDir dir;
  ImagingView view;
};

struct ZoomCase {
  float zoom;
  int pictureWidth, pictureHeight;
};

class ImagingViewZoom : public ImagingViewTest, public testing::WithParamInterface<ZoomCase> {};

TEST_P(ImagingViewZoom, ScrollRangesAreZoomedPictureLessViewport) {
  const ZoomCase& c = GetParam();
  view.resize(300, 200);
  view.show();
  load(c.pictureWidth, c.pictureHeight);
  view.ZoomTo(c.zoom);
  EXPECT_EQ(view.LastError(), 0);
  EXPECT_EQ(view.zoom(), c.zoom);
  // The ranges are right at once, before Qt has laid the scroll bars out...
  const int hMax = view.horizontalScrollBar()->maximum();
  const int vMax = view.verticalScrollBar()->maximum();
  settle();
  // ...and agree with the viewport Qt has made.
  const QSize viewport = view.viewport()->size();
  const int z = int(c.zoom);
  EXPECT_EQ(hMax, std::max(0, c.pictureWidth * z - viewport.width()));
  EXPECT_EQ(vMax, std::max(0, c.pictureHeight * z - viewport.height()));
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), hMax);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), vMax);
  EXPECT_EQ(view.horizontalScrollBar()->pageStep(), viewport.width());
  EXPECT_EQ(view.verticalScrollBar()->pageStep(), viewport.height());
  EXPECT_EQ(view.horizontalScrollBar()->isVisible(), hMax > 0);
  EXPECT_EQ(view.verticalScrollBar()->isVisible(), vMax > 0);
}

INSTANTIATE_TEST_SUITE_P(Zooms, ImagingViewZoom,
                         testing::Values(ZoomCase{1.0f, 200, 100},  // fits: no bars
                                         ZoomCase{2.0f, 200, 100},  // wider only, at first
                                         ZoomCase{4.0f, 200, 100}, ZoomCase{1.0f, 299, 199},
                                         ZoomCase{2.0f, 140, 60}, ZoomCase{4.0f, 3, 3}));

TEST_F(ImagingViewTest, RefusesOtherZoomFactors) {
  view.resize(300, 200);
  load(50, 40);
  view.ZoomTo(2.0f);
  for (float bad : {0.0f, -1.0f, 0.5f, 3.0f, 8.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
    view.ZoomTo(bad);
    EXPECT_EQ(view.LastError(), int(Status::BadArgument)) << bad;
    EXPECT_EQ(view.zoom(), 2.0f);
  }
  view.ZoomTo(1.0f);
  EXPECT_EQ(view.LastError(), 0);
  EXPECT_EQ(view.zoom(), 1.0f);
}

TEST_F(ImagingViewTest, ScrollOffsetsRoundTripAndSignal) {
  view.resize(300, 200);
  view.show();
  load(200, 150);
  view.ZoomTo(4.0f);
  settle();
  int scrolls = 0;
  QObject::connect(&view, &ImagingView::Scroll, [&] { ++scrolls; });
  view.SetScrollX(123);
  view.SetScrollY(57);
  EXPECT_EQ(view.ScrollX(), 123);
  EXPECT_EQ(view.ScrollY(), 57);
  EXPECT_EQ(scrolls, 2);
  view.SetScrollX(123);  // no change, no signal
  EXPECT_EQ(scrolls, 2);
  view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_GT(view.ScrollX(), 123);
  EXPECT_EQ(scrolls, 3);
  view.SetScrollX(1000000);  // held to the range
  EXPECT_EQ(view.ScrollX(), view.horizontalScrollBar()->maximum());
  view.SetScrollY(-5);
  EXPECT_EQ(view.ScrollY(), 0);
}

// The main window lays its views out while they are hidden and copies the
// scroll offsets at once.
TEST_F(ImagingViewTest, HiddenViewTakesOffsetsForItsNewSize) {
  view.resize(400, 300);
  load(300, 200);         // fits: nothing to scroll
  view.resize(250, 150);  // hidden: no resize event yet
  view.SetScrollX(40);
  view.SetScrollY(60);
  EXPECT_EQ(view.ScrollX(), 40);
  EXPECT_EQ(view.ScrollY(), 60);
  view.show();
  settle();
  EXPECT_EQ(view.ScrollX(), 40);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 300 - view.viewport()->width());
}

TEST_F(ImagingViewTest, ZoomKeepsTheCentreInView) {
  view.resize(300, 200);
  view.show();
  load(400, 300);
  view.ZoomTo(2.0f);
  settle();
  view.SetScrollX(250);
  view.SetScrollY(100);
  const QSize vp = view.viewport()->size();
  const double cx = (250 + vp.width() / 2.0) / 2, cy = (100 + vp.height() / 2.0) / 2;
  view.ZoomTo(4.0f);
  settle();
  const QSize vp4 = view.viewport()->size();
  EXPECT_NEAR((view.ScrollX() + vp4.width() / 2.0) / 4, cx, 0.5);
  EXPECT_NEAR((view.ScrollY() + vp4.height() / 2.0) / 4, cy, 0.5);
  view.ZoomTo(1.0f);  // the whole picture fits no longer: centre as close as the range lets it
  settle();
  EXPECT_EQ(view.ScrollX(), std::min(view.horizontalScrollBar()->maximum(),
                                     int(std::lround(cx - view.viewport()->width() / 2.0))));
}

TEST_F(ImagingViewTest, ZoomIsKeptForANewPicture) {
  view.resize(300, 200);
  view.show();
  load(100, 80);
  view.ZoomTo(4.0f);
  load(120, 90);
  EXPECT_EQ(view.zoom(), 4.0f);
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 480 - view.viewport()->width());
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 360 - view.viewport()->height());
  view.SetSourceFile(QString());  // emptied: nothing to scroll
  settle();
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view.zoom(), 4.0f);
}

QRgb background() { return ImagingView::kBackground; }

TEST_F(ImagingViewTest, EmptyViewPaintsTheBackground) {
  view.resize(40, 30);
  view.show();
  settle();
  const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(40, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(shot.pixel(x, y), background()) << x << "," << y;
}

struct RenderCase {
  float zoom;
  int scrollX, scrollY;
};

class ImagingViewRender : public ImagingViewTest, public testing::WithParamInterface<RenderCase> {};

// Every display pixel shows the picture pixel under it, whole blocks of
// zoom x zoom pixels; beyond the picture the background.
TEST_P(ImagingViewRender, ShowsNearestPixelBlocks) {
  const RenderCase& c = GetParam();
  view.resize(60, 50);
  view.show();
  load(40, 30);
  view.ZoomTo(c.zoom);
  settle();
  view.SetScrollX(c.scrollX);
  view.SetScrollY(c.scrollY);
  ASSERT_EQ(view.ScrollX(), c.scrollX);
  ASSERT_EQ(view.ScrollY(), c.scrollY);
  const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int z = int(c.zoom);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const int px = (x + c.scrollX) / z, py = (y + c.scrollY) / z;
      const QRgb want = px < 40 && py < 30 ? colourAt(px, py) : background();
      ASSERT_EQ(shot.pixel(x, y), want) << "display " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Renders, ImagingViewRender,
                         testing::Values(RenderCase{1.0f, 0, 0}, RenderCase{2.0f, 0, 0},
                                         RenderCase{2.0f, 7, 3}, RenderCase{4.0f, 37, 22}));

// Scrolling moves what is on screen and paints only the uncovered strips; the
// window's contents (not a fresh rendering) must still show the picture
// without a seam.
TEST_F(ImagingViewTest, ScrolledScreenContentsStayConsistent) {
  view.resize(60, 50);
  view.show();
  load(40, 30);
  view.ZoomTo(4.0f);
  settle();
  view.viewport()->repaint();
  for (const QPoint& to : {QPoint(9, 5), QPoint(13, 2), QPoint(1, 30)}) {
    view.SetScrollX(to.x());
    view.SetScrollY(to.y());
    settle();  // paints what the scrolls left to paint
    const QImage screen =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect vp = view.viewport()->geometry();
    ASSERT_TRUE(screen.rect().contains(vp));
    for (int y = 0; y < vp.height(); ++y)
      for (int x = 0; x < vp.width(); ++x)
        ASSERT_EQ(screen.pixel(vp.x() + x, vp.y() + y),
                  colourAt((x + to.x()) / 4, (y + to.y()) / 4))
            << x << "," << y << " scrolled to " << to.x() << "," << to.y();
  }
}

}  // namespace
