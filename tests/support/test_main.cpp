// Test entry point: an application with the program's event-loop barrier,
// offscreen unless the caller names a platform.
#include <gtest/gtest.h>

#include "windows/guarded_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  vorlux::GuardedApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
