#include "windows/mouse_pointer.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

TEST(MousePointer, IsOneSettingNotAStack) {
  MousePointer::setHourglass();
  MousePointer::setHourglass();
  EXPECT_TRUE(MousePointer::isHourglass());
  MousePointer::setDefault();
  EXPECT_FALSE(MousePointer::isHourglass());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  MousePointer::setDefault();  // harmless when already default
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
