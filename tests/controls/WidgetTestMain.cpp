// GoogleTest main for widget tests: one QApplication for the whole run. Without a platform
// chosen in the environment the tests use Qt's offscreen platform, which needs no display
// (test discovery at build time runs this program too).

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
