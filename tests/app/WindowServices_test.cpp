// The save dialogs' file types: told by the name alone, never by reading the file, which for a
// name under /proc may never end.

#include "app/window/WindowServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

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

// Answers the next file dialog: notes the folder it opened in, then chooses file (nothing:
// Cancel).
QString AnswerNextDialog(const QString& file, const std::function<QString()>& ask,
                         QString& openedIn) {
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    openedIn = dialog->directory().absolutePath();
    if (file.isEmpty()) {
      dialog->reject();
    } else {
      dialog->selectFile(file);
      static_cast<QDialog*>(dialog)->accept();  // as OK does
    }
  });
  return ask();
}

// Each kind of file opens where its kind was last saved or opened, in this session and the next;
// other kinds keep theirs; a folder since removed gives way to the home folder.
TEST(FileDialogs, RememberTheLastFolderOfEachKind) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
  ASSERT_TRUE(QDir(dir.path()).mkpath("pictures") && QDir(dir.path()).mkpath("runs"));
  const QString pictures = QDir(dir.filePath("pictures")).absolutePath();
  const QString runs = QDir(dir.filePath("runs")).absolutePath();
  QFile run(runs + "/a.caromel");
  ASSERT_TRUE(run.open(QIODevice::WriteOnly));
  run.close();
  const QString png = QStringLiteral("PNG images (*.png)");
  const QString caromel = QStringLiteral("Caromel runs (*.caromel)");
  const auto save = [](const QString& filter, const QString& name) {
    return [filter, name] {
      TDesktopServices services;
      return services.AskSaveFileName(nullptr, "Save", name, filter);
    };
  };
  const auto open = [](const QString& filter) {
    return [filter] {
      TDesktopServices services;
      return services.AskOpenFileName(nullptr, "Open", filter);
    };
  };
  QString openedIn;
  EXPECT_EQ(AnswerNextDialog(pictures + "/p.png", save(png, "caromel.png"), openedIn),
            pictures + "/p.png");
  EXPECT_EQ(openedIn, QDir::homePath()) << "the first time";
  AnswerNextDialog({}, save(png, "caromel.png"), openedIn);
  EXPECT_EQ(openedIn, pictures) << "the picture's folder";
  AnswerNextDialog({}, open(caromel), openedIn);
  EXPECT_EQ(openedIn, QDir::homePath()) << "runs are another kind";
  EXPECT_EQ(AnswerNextDialog(runs + "/a.caromel", open(caromel), openedIn), runs + "/a.caromel");
  AnswerNextDialog({}, save(caromel, "caromel-run.caromel"), openedIn);
  EXPECT_EQ(openedIn, runs) << "saving a run opens where one was opened";
  AnswerNextDialog({}, save(png, "caromel.png"), openedIn);
  EXPECT_EQ(openedIn, pictures) << "a cancel changes nothing";
  ASSERT_TRUE(QDir(pictures).removeRecursively());
  AnswerNextDialog({}, save(png, "caromel.png"), openedIn);
  EXPECT_EQ(openedIn, QDir::homePath()) << "the folder is gone";
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
