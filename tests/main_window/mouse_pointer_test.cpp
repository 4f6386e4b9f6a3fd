/*
 * Sets the hourglass twice and resets it once, which must clear the application's override cursor
 * completely, although Qt itself stacks such cursors and pops one per restore.
 */
#include "windows/mouse_pointer.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace vorlux {

namespace {

TEST(MousePointer, IsOneSettingNotAStack) {
  mouse_pointer::setHourglass();
  mouse_pointer::setHourglass();
  EXPECT_TRUE(mouse_pointer::isHourglass());
  mouse_pointer::setDefault();
  EXPECT_FALSE(mouse_pointer::isHourglass());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  mouse_pointer::setDefault();  // harmless when already default
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

}  // namespace vorlux
