// How the frame strip and the views follow the window's size, and how the
// views' scrolling is coupled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "support/qstring_printer.h"
#include "support/scripted_dialogs.h"
#include "view/picture_view.h"
#include "windows/help_window.h"
#include "windows/main_window.h"

namespace vorlux {

namespace {

// A grey picture of the given size.
SharedPicture picture(int width, int height) {
  // EXPECT_EQ is used because gtest's ASSERT macros return without a value and so cannot stand in
  // a function that returns a picture. A pixel takes 3 bytes, so each row is filled with 3 * width
  // bytes through its own row pointer.
  vorlux::Bitmap bitmap;
  EXPECT_EQ(vorlux::Bitmap::create(width, height, bitmap), vorlux::Status::Ok);
  for (int y = 0; y < height; ++y) std::fill_n(bitmap.row(y), 3 * width, uint8_t{90});
  return std::make_shared<const vorlux::Bitmap>(std::move(bitmap));
}

class SizingTest : public ::testing::Test {
 protected:
  // The tests read real geometry, so they wait until the platform has exposed the window. If the
  // wait fails, the fatal assertion makes gtest skip the test body.
  void SetUp() override {
    window = std::make_unique<MainWindow>(dialogs);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override { window->close(); }

  // Resizes the window so that its client area has the given size.
  void setClientSize(int width, int height) {
    // The difference between window and client size is what surrounds the client area. Adding it
    // to the wanted client size gives the size to ask for: from a client width of 732, a request
    // for 1000 widens the window by 268.
    window->resize(window->width() + width - window->clientWidth(),
                   window->height() + height - window->clientHeight());
    // Runs the pending resize events, so that callers can read the new geometry at once.
    QApplication::processEvents();
  }

  // Declared before the window, so that the dialogs outlive the window that was built with them.
  ScriptedDialogs dialogs;
  std::unique_ptr<MainWindow> window;
};

// The expected values follow from the client width W. The views share W less three gaps of 5,
// rounded down: viewWidth = (W - 15) / 2, and rightViewLeft = viewWidth + 10. The strip's outer
// frames keep 425 and 285 pixels, so fillerWidth = W - 710 and vuzeLeft = W - 285. For W = 740
// this gives 362, 372, 30 and 455.
struct LayoutCase {
  int clientWidth;
  int clientHeight;
  int viewWidth;
  int rightViewLeft;
  int fillerWidth;
  int vuzeLeft;
};

class LayoutTest : public SizingTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, StripSpansTheClientAreaAndViewsShareItsWidth) {
  const LayoutCase& c = GetParam();
  setClientSize(c.clientWidth, c.clientHeight);
  ASSERT_EQ(window->clientWidth(), c.clientWidth);
  ASSERT_EQ(window->clientHeight(), c.clientHeight);

  EXPECT_EQ(window->ui.settingsFrame->geometry(), QRect(0, 0, 425, 90));
  EXPECT_EQ(window->ui.fillerFrame->geometry(), QRect(425, 0, c.fillerWidth, 90));
  EXPECT_EQ(window->ui.vuzeFrame->geometry(), QRect(c.vuzeLeft, 0, 285, 90));
  // QRect::right() is left + width - 1, hence the + 1 to get the edge just past the frame.
  EXPECT_EQ(window->ui.vuzeFrame->geometry().right() + 1, c.clientWidth);

  // The views start 95 pixels down and end 5 above the bottom, so a client height of 526 leaves
  // them 426.
  const int viewHeight = c.clientHeight - 100;
  EXPECT_EQ(window->ui.sourceView->geometry(), QRect(5, 95, c.viewWidth, viewHeight));
  EXPECT_EQ(window->ui.previewView->geometry(),
            QRect(c.rightViewLeft, 95, c.viewWidth, viewHeight));
}

// 1000 and 1001 show the rounding: the even width leaves 6 pixels right of the preview, the odd
// one gives both views a pixel more and leaves 5.
INSTANTIATE_TEST_SUITE_P(Widths, LayoutTest,
                         ::testing::Values(LayoutCase{740, 526, 362, 372, 30, 455},
                                           LayoutCase{1000, 600, 492, 502, 290, 715},
                                           LayoutCase{1001, 600, 493, 503, 291, 716},
                                           LayoutCase{1600, 200, 792, 802, 890, 1315}));

TEST_F(SizingTest, FirstDisplayKeepsTheDesignedClientArea) {
  // The minimum outer width is for the user's resizing; the first display
  // keeps the 732 x 526 client area whatever the frame.
  EXPECT_EQ(window->clientWidth(), 732);
  EXPECT_EQ(window->clientHeight(), 526);
  EXPECT_EQ(window->ui.vuzeFrame->geometry().right() + 1, 732);
  EXPECT_EQ(window->ui.previewView->geometry(), QRect(368, 95, 358, 426));
}

TEST_F(SizingTest, NarrowerThanTheMinimumSnapsBackToTheMinimumOuterWidth) {
  const int heightBefore = window->height();
  window->resize(500, heightBefore + 40);
  QApplication::processEvents();
  // The minimum holds for the outer width, so the frame is included here, while height() below
  // leaves it out.
  EXPECT_EQ(window->frameGeometry().width(), MainWindow::kMinimumOuterWidth);
  EXPECT_EQ(window->height(), heightBefore + 40);  // the height is free
  EXPECT_EQ(window->ui.vuzeFrame->geometry().right() + 1, window->clientWidth());
}

TEST_F(SizingTest, TooSmallClientAreaGivesEmptyWidgetsNotNegativeOnes) {
  // A screen narrower than the minimum width: the snap cannot win.
  window->setMaximumWidth(600);
  // The fixed frames need 425 + 285 = 710 pixels, so at 600 the filler shrinks to 0 and the right
  // frame stays at 425, running past the edge. The height would be 60 - 100 = -40 and becomes 0,
  // while the view width is still (600 - 15) / 2 = 292.
  setClientSize(600, 60);
  ASSERT_EQ(window->clientWidth(), 600);
  EXPECT_EQ(window->ui.fillerFrame->width(), 0);
  EXPECT_EQ(window->ui.vuzeFrame->x(), 425);
  EXPECT_EQ(window->ui.sourceView->height(), 0);
  EXPECT_EQ(window->ui.previewView->height(), 0);
  EXPECT_EQ(window->ui.sourceView->width(), 292);
}

// The window is never shown and no events are run, so this geometry must come from the constructor
// itself.
TEST(LayoutAtDesignSize, LoadLaysOutTheHiddenWindowAt732By526) {
  ScriptedDialogs dialogs;
  MainWindow window(dialogs);
  ASSERT_EQ(window.clientWidth(), 732);
  EXPECT_EQ(window.ui.fillerFrame->width(), 22);
  EXPECT_EQ(window.ui.vuzeFrame->x(), 447);
  EXPECT_EQ(window.ui.sourceView->geometry(), QRect(5, 95, 358, 426));
  EXPECT_EQ(window.ui.previewView->geometry(), QRect(368, 95, 358, 426));
  // A 6-pixel right margin at an even width.
  EXPECT_EQ(window.clientWidth() - (window.ui.previewView->geometry().right() + 1), 6);
}

TEST(LayoutAtDesignSize, TinyClientAreaGivesEmptyViews) {
  ScriptedDialogs dialogs;
  MainWindow window(dialogs);
  // The window's own minimum keeps it wider than this; shrink the client area
  // itself to reach the case of a minimised window.
  window.centralWidget()->resize(10, 40);
  // layoutViews() is called directly, so the check does not hang on a resize event reaching the
  // window. Both sizes would be negative, 10 - 15 and 40 - 100, and become 0; the right view then
  // starts at 5 + 0 + 5 = 10.
  ASSERT_EQ(window.clientWidth(), 10);
  window.layoutViews();
  EXPECT_EQ(window.ui.sourceView->geometry(), QRect(5, 95, 0, 0));
  EXPECT_EQ(window.ui.previewView->geometry(), QRect(10, 95, 0, 0));
}

// Scrolling needs pictures bigger than the views. Depends on the imaging view.
class ScrollCouplingTest : public SizingTest {
 protected:
  // The pictures must be in place before the layout, and far larger than the 358 x 426 views, to
  // leave room for the offsets set below, which reach 300.
  void SetUp() override {
    SizingTest::SetUp();
    for (PictureView* view : {window->ui.sourceView, window->ui.previewView}) {
      view->setPicture(picture(1500, 1200));
      view->show();
    }
    window->layoutViews();
    QApplication::processEvents();
  }
};

TEST_F(ScrollCouplingTest, LeftViewDrivesTheRightOne) {
  window->ui.sourceView->setScrollX(120);
  window->ui.sourceView->setScrollY(80);
  ASSERT_EQ(window->ui.sourceView->scrollX(), 120);
  EXPECT_EQ(window->ui.previewView->scrollX(), 120);
  EXPECT_EQ(window->ui.previewView->scrollY(), 80);
}

// The coupling runs one way: moving the right view leaves the left one at 50, 0, and the next
// layout copies those offsets back over 300, 200.
TEST_F(ScrollCouplingTest, RightViewMovesAloneUntilTheNextLayout) {
  window->ui.sourceView->setScrollX(50);
  window->ui.previewView->setScrollX(300);
  window->ui.previewView->setScrollY(200);
  EXPECT_EQ(window->ui.sourceView->scrollX(), 50);
  EXPECT_EQ(window->ui.sourceView->scrollY(), 0);
  EXPECT_EQ(window->ui.previewView->scrollX(), 300);

  window->layoutViews();
  EXPECT_EQ(window->ui.previewView->scrollX(), 50);
  EXPECT_EQ(window->ui.previewView->scrollY(), 0);
}

TEST_F(ScrollCouplingTest, EqualOffsetsCauseNoWriteToTheRightView) {
  window->ui.sourceView->setScrollX(40);
  int rightScrolls = 0;
  // Connected after the first scroll, so that the move to 40 it causes in the right view is not
  // counted. What follows finds both views at 40 already.
  QObject::connect(window->ui.previewView, &PictureView::scrolled, [&] { ++rightScrolls; });
  window->layoutViews();
  window->ui.sourceView->setScrollX(40);
  EXPECT_EQ(rightScrolls, 0);
}

TEST_F(SizingTest, ClosingEmptiesBothViews) {
  window->ui.sourceView->setPicture(picture(40, 30));
  window->ui.previewView->setPicture(picture(40, 30));
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->ui.sourceView->hasPicture());
  EXPECT_FALSE(window->ui.previewView->hasPicture());
}

TEST_F(SizingTest, ClosingTheMainWindowClosesTheHelpWindow) {
  window->ui.aboutAction->trigger();
  ASSERT_NE(window->helpWindow(), nullptr);
  ASSERT_TRUE(window->helpWindow()->isVisible());
  EXPECT_TRUE(window->close());
  // The pointer is used again after the close, so closing has to hide the help window rather than
  // delete it.
  EXPECT_FALSE(window->helpWindow()->isVisible());
}

}  // namespace

}  // namespace vorlux
