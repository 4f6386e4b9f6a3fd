// How the frame strip and the views follow the window's size, and how the
// views' scrolling is coupled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "help_window/hfrm.h"
#include "imaging/view/imaging_view.h"
#include "main_window/ffrm.h"
#include "qstring_printer.h"
#include "support/scripted_dialogs.h"

namespace {

class SizingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<FFRm>(dialogs);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override { window->close(); }

  // Resizes the window so that its client area has the given size.
  void setClientSize(int width, int height) {
    window->resize(window->width() + width - window->ScaleWidth(),
                   window->height() + height - window->ScaleHeight());
    QApplication::processEvents();
  }

  ScriptedDialogs dialogs;
  std::unique_ptr<FFRm> window;
};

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
  ASSERT_EQ(window->ScaleWidth(), c.clientWidth);
  ASSERT_EQ(window->ScaleHeight(), c.clientHeight);

  EXPECT_EQ(window->Frame1[0]->geometry(), QRect(0, 0, 425, 90));
  EXPECT_EQ(window->Frame1[1]->geometry(), QRect(425, 0, c.fillerWidth, 90));
  EXPECT_EQ(window->Frame1[2]->geometry(), QRect(c.vuzeLeft, 0, 285, 90));
  EXPECT_EQ(window->Frame1[2]->geometry().right() + 1, c.clientWidth);

  const int viewHeight = c.clientHeight - 100;
  EXPECT_EQ(window->XObr[0]->geometry(), QRect(5, 95, c.viewWidth, viewHeight));
  EXPECT_EQ(window->XObr[1]->geometry(), QRect(c.rightViewLeft, 95, c.viewWidth, viewHeight));
}

INSTANTIATE_TEST_SUITE_P(Widths, LayoutTest,
                         ::testing::Values(LayoutCase{740, 526, 362, 372, 30, 455},
                                           LayoutCase{1000, 600, 492, 502, 290, 715},
                                           LayoutCase{1001, 600, 493, 503, 291, 716},
                                           LayoutCase{1600, 200, 792, 802, 890, 1315}));

TEST_F(SizingTest, FirstDisplaySnapsToTheMinimumOuterWidth) {
  // The offscreen platform's frame is thinner than 4 pixels a side, so the
  // 732-pixel design client area is below the minimum outer width.
  const int frame = window->frameGeometry().width() - window->width();
  ASSERT_LT(732 + frame, FFRm::kMinimumOuterWidth);
  EXPECT_EQ(window->frameGeometry().width(), FFRm::kMinimumOuterWidth);
  const int client = FFRm::kMinimumOuterWidth - frame;
  ASSERT_EQ(window->ScaleWidth(), client);
  EXPECT_EQ(window->Frame1[2]->geometry().right() + 1, client);
  const int viewWidth = (client - 15) / 2;
  EXPECT_EQ(window->XObr[1]->geometry(),
            QRect(viewWidth + 10, 95, viewWidth, window->ScaleHeight() - 100));
}

TEST_F(SizingTest, NarrowerThanTheMinimumSnapsBackToTheMinimumOuterWidth) {
  const int heightBefore = window->height();
  window->resize(500, heightBefore + 40);
  QApplication::processEvents();
  EXPECT_EQ(window->frameGeometry().width(), FFRm::kMinimumOuterWidth);
  EXPECT_EQ(window->height(), heightBefore + 40);  // the height is free
  EXPECT_EQ(window->Frame1[2]->geometry().right() + 1, window->ScaleWidth());
}

TEST_F(SizingTest, TooSmallClientAreaGivesEmptyWidgetsNotNegativeOnes) {
  // A screen narrower than the minimum width: the snap cannot win.
  window->setMaximumWidth(600);
  setClientSize(600, 60);
  ASSERT_EQ(window->ScaleWidth(), 600);
  EXPECT_EQ(window->Frame1[1]->width(), 0);
  EXPECT_EQ(window->Frame1[2]->x(), 425);
  EXPECT_EQ(window->XObr[0]->height(), 0);
  EXPECT_EQ(window->XObr[1]->height(), 0);
  EXPECT_EQ(window->XObr[0]->width(), 292);
}

TEST(LayoutAtDesignSize, LoadLaysOutTheHiddenWindowAt732By526) {
  ScriptedDialogs dialogs;
  FFRm window(dialogs);
  ASSERT_EQ(window.ScaleWidth(), 732);
  EXPECT_EQ(window.Frame1[1]->width(), 22);
  EXPECT_EQ(window.Frame1[2]->x(), 447);
  EXPECT_EQ(window.XObr[0]->geometry(), QRect(5, 95, 358, 426));
  EXPECT_EQ(window.XObr[1]->geometry(), QRect(368, 95, 358, 426));
  // A 6-pixel right margin at an even width.
  EXPECT_EQ(window.ScaleWidth() - (window.XObr[1]->geometry().right() + 1), 6);
}

TEST(LayoutAtDesignSize, TinyClientAreaGivesEmptyViews) {
  ScriptedDialogs dialogs;
  FFRm window(dialogs);
  // The window's own minimum keeps it wider than this; shrink the client area
  // itself to reach the case of a minimised window.
  window.centralWidget()->resize(10, 40);
  ASSERT_EQ(window.ScaleWidth(), 10);
  window.LayoutViews();
  EXPECT_EQ(window.XObr[0]->geometry(), QRect(5, 95, 0, 0));
  EXPECT_EQ(window.XObr[1]->geometry(), QRect(10, 95, 0, 0));
}

// Scrolling needs pictures bigger than the views. Depends on the imaging view.
class ScrollCouplingTest : public SizingTest {
 protected:
  void SetUp() override {
    SizingTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("velký obraz.png"));
    QImage picture(1500, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));
    for (ImagingView* view : window->XObr) {
      view->SetSourceFile(path);
      ASSERT_EQ(view->LastError(), 0);
      view->show();
    }
    window->LayoutViews();
    QApplication::processEvents();
  }
  QTemporaryDir folder;
};

TEST_F(ScrollCouplingTest, LeftViewDrivesTheRightOne) {
  window->XObr[0]->SetScrollX(120);
  window->XObr[0]->SetScrollY(80);
  ASSERT_EQ(window->XObr[0]->ScrollX(), 120);
  EXPECT_EQ(window->XObr[1]->ScrollX(), 120);
  EXPECT_EQ(window->XObr[1]->ScrollY(), 80);
}

TEST_F(ScrollCouplingTest, RightViewMovesAloneUntilTheNextLayout) {
  window->XObr[0]->SetScrollX(50);
  window->XObr[1]->SetScrollX(300);
  window->XObr[1]->SetScrollY(200);
  EXPECT_EQ(window->XObr[0]->ScrollX(), 50);
  EXPECT_EQ(window->XObr[0]->ScrollY(), 0);
  EXPECT_EQ(window->XObr[1]->ScrollX(), 300);

  window->LayoutViews();
  EXPECT_EQ(window->XObr[1]->ScrollX(), 50);
  EXPECT_EQ(window->XObr[1]->ScrollY(), 0);
}

TEST_F(ScrollCouplingTest, EqualOffsetsCauseNoWriteToTheRightView) {
  window->XObr[0]->SetScrollX(40);
  int rightScrolls = 0;
  QObject::connect(window->XObr[1], &ImagingView::Scroll, [&] { ++rightScrolls; });
  window->LayoutViews();
  window->XObr_Scroll(0);
  EXPECT_EQ(rightScrolls, 0);
}

TEST_F(SizingTest, ClosingEmptiesBothViews) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("malý.png"));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(path));
  window->XObr[0]->SetSourceFile(path);
  window->XObr[1]->SetSourceFile(path);
  ASSERT_FALSE(window->XObr[0]->bitmap().isNull());
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->XObr[0]->bitmap().isNull());
  EXPECT_TRUE(window->XObr[1]->bitmap().isNull());
}

// Needs the help window of the Help menu.
TEST_F(SizingTest, ClosingTheMainWindowClosesTheHelpWindow) {
  window->ZZE_Click(1);
  ASSERT_NE(window->helpWindow(), nullptr);
  ASSERT_TRUE(window->helpWindow()->isVisible());
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->helpWindow()->isVisible());
}

}  // namespace
