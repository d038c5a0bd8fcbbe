// The save dialogs' file types: told by the name alone, never by reading the file, which for a
// name under /proc may never end.

#include "app/window/WindowServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TEST(NameOnlyIconProvider, TellsTypesByTheNameWithoutReading) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A PDF by its content, under a name that says nothing: Qt's own provider would read it.
  const QString unnamed = dir.filePath(QStringLiteral("kmsg"));
  QFile file(unnamed);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
  file.close();
  const QFileIconProvider qts;
  ASSERT_EQ(qts.type(QFileInfo(unnamed)), "PDF document") << "the fixture no longer tells";

  const TNameOnlyIconProvider ours;
  EXPECT_NE(ours.type(QFileInfo(unnamed)), "PDF document");
  EXPECT_EQ(ours.type(QFileInfo(dir.filePath(QStringLiteral("run.mp4")))), "MPEG-4 video");
  EXPECT_FALSE(ours.type(QFileInfo(dir.path())).isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
