/*
 * Checks the start-up window on its own: its fixed layout, the picture it paints, and the ways a
 * user can dismiss it. The dismissal tests enter the real modal loop, so their actions are queued
 * as timers before exec() blocks.
 */
#include "windows/startup_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace vorlux {

namespace {

TEST(StartupWindow, DesignedAroundItsPicture) {
  StartupWindow window;
  EXPECT_EQ(window.size(), QSize(732, 545));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());  // not resizable
  ASSERT_TRUE(window.okButton());
  EXPECT_EQ(window.okButton()->text(), QStringLiteral("OK"));
  EXPECT_EQ(window.okButton()->geometry(), QRect(597, 507, 103, 23));
  EXPECT_TRUE(window.okButton()->font().bold());
  EXPECT_EQ(window.okButton()->font().pointSize(), 12);
  EXPECT_TRUE(window.okButton()->isDefault());

  // Counts children at every depth; exactly one may take the keyboard focus.
  int focusable = 0;
  for (QWidget* child : window.findChildren<QWidget*>())
    focusable += child->focusPolicy() != Qt::NoFocus;
  EXPECT_EQ(focusable, 1);
}

TEST(StartupWindow, DrawsThePictureUnscaledFromTheTopLeft) {
  const QImage picture(QStringLiteral(":/startup.jpg"));
  ASSERT_EQ(picture.size(), QSize(732, 545));
  StartupWindow window;
  const QImage shown = window.grab().toImage();
  // The last two points lie on the right-hand column (731) and the bottom row (544) of the 732 x
  // 545 picture, where scaling or an offset would show.
  for (const QPoint point : {QPoint(0, 0), QPoint(200, 100), QPoint(731, 300), QPoint(400, 544)}) {
    EXPECT_EQ(shown.pixel(point), picture.pixel(point)) << point.x() << "," << point.y();
  }
}

enum class Dismissal { OkButton, EnterKey, TitleBarClose };

class StartupWindowDismissal : public ::testing::TestWithParam<Dismissal> {};

TEST_P(StartupWindowDismissal, EndsTheModalDisplayHidden) {
  StartupWindow window;
  bool dismissed = false;
  // A zero timer fires only once events are handled, which here means inside exec(), when the
  // window is already modal.
  QTimer::singleShot(0, &window, [&] {
    switch (GetParam()) {
      case Dismissal::OkButton:
        window.okButton()->click();
        break;
      case Dismissal::EnterKey:
        // The key is sent to the window and not to the button, so it must reach the button as the
        // default one.
        QTest::keyClick(&window, Qt::Key_Return);
        break;
      case Dismissal::TitleBarClose:
        window.close();
        break;
    }
    dismissed = true;
  });
  // A second timer would fail the test instead of hanging it if nothing ended the loop.
  QTimer::singleShot(5000, &window, [&] { window.done(99); });
  // A result of 99 can come only from the five-second timer, so it marks a loop that no dismissal
  // ended.
  const int result = window.exec();
  EXPECT_TRUE(dismissed);
  EXPECT_NE(result, 99);
  EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, StartupWindowDismissal,
                         ::testing::Values(Dismissal::OkButton, Dismissal::EnterKey,
                                           Dismissal::TitleBarClose));

}  // namespace

}  // namespace vorlux
