// GoogleTest main for tests that need a real display (an X server, or Xvfb under
// scripts/test): one QApplication for the whole run. Listing the tests, as the build does to
// discover them, needs no display.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
