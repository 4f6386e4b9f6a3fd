// A view whose window moves between screens of different density: this binary
// runs on two offscreen screens, at 1 and 2 device pixels a logical one (see
// two_densities.json).
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "view/device_pixels.h"
#include "view/picture_view.h"

namespace vorlux {

namespace {

QScreen* screenWithRatio(qreal ratio) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->devicePixelRatio() == ratio) return screen;
  return nullptr;
}

TEST(PictureViewScreenChange, RangesAndPixelsFollowTheDensity) {
  QScreen* single = screenWithRatio(1);
  QScreen* twice = screenWithRatio(2);
  ASSERT_TRUE(single && twice) << "the two screens are not there";
  PictureView view;
  view.resize(120, 90);
  view.show();
  view.windowHandle()->setScreen(single);
  view.setPicture(makePicture(300, 200));
  QApplication::processEvents();
  for (QScreen* screen : {twice, single, twice}) {
    view.windowHandle()->setScreen(screen);
    QApplication::processEvents();
    const qreal ratio = screen->devicePixelRatio();
    ASSERT_EQ(view.devicePixelRatioF(), ratio);
    const QSize viewport = view.viewport()->size();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), logicalCeil(300, ratio) - viewport.width());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), logicalCeil(200, ratio) - viewport.height());
    view.setScrollX(view.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPoint offset;
    ASSERT_TRUE(showsPicture(image, QSize(300, 200), 1, offset)) << ratio;
    EXPECT_EQ(offset.x() + image.width(), 300) << ratio;  // scrolled to the picture's end
  }
}

}  // namespace

}  // namespace vorlux
