// "Export Path..." in the window: the run's path written as CSV on a worker thread while the
// window goes on answering; Cancel and closing the window leave no file. Workers are held at
// their start where a test needs the export to be under way, so nothing here depends on how
// fast the worker is.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TessaryCommon.h"
#include "sim/PathCsv.h"
#include "tests/app/ActiveWindowTest.h"

namespace {

constexpr std::uint32_t KSeed = 0x2026;
// Several pieces of the writer's, the last one short.
constexpr std::int32_t KPoints = 200'001;

class WindowPath : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    frm->SetRunLength(KPoints);
  }

  void NewRun() {
    SetUniformRandomState(KSeed);
    frm->actNewSimulation->trigger();
  }
  // Asks for the path written to name in the test's folder.
  void Export(const QString& name) {
    fake->SaveAs = dir.filePath(name);
    frm->actExportPath->trigger();
  }
  // Waits for the worker to end and the window to hear of it.
  bool Finished() {
    return QTest::qWaitFor([this] { return !Seam(*frm).ExportingPath(); }, 120'000);
  }
  void HoldWorkers() { fake->WorkerGate = std::make_shared<TWorkerGate>(); }
  void ReleaseWorkers() {
    fake->WorkerGate->Open();
    fake->WorkerGate.reset();
  }
  QByteArray Read(const QString& name) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
  }
  // Everything in the folder, hidden files too.
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  static QByteArray CsvOf(const std::vector<TVector2>& path) {
    std::string text;
    FormatPathCsv(path, text);
    return QByteArray::fromStdString(text);
  }

  QTemporaryDir dir;
};

// While the worker waits, the window ticks, starts a new run over the path the worker reads and
// refuses a second export; the file is the path of the run it started with, byte for byte.
TEST_F(WindowPath, IsWrittenInTheBackgroundAndIsTheRunItStartedWith) {
  NewRun();
  const std::vector<TVector2> path = Seam(*frm).Points();
  HoldWorkers();
  Export("path.csv");
  ASSERT_TRUE(Seam(*frm).ExportingPath());
  EXPECT_FALSE(frm->actExportPath->isEnabled()) << "one path at a time";
  EXPECT_TRUE(fake->Progress.Shown);
  EXPECT_EQ(fake->Progress.Title, "Export Path");
  EXPECT_EQ(fake->Progress.Total, KPoints);

  Tick(2);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 200) << "the replay moves on";
  frm->actNewSimulation->trigger();
  EXPECT_NE(Seam(*frm).Points(), path) << "a new run";
  Export("second.csv");
  EXPECT_EQ(fake->ProgressShown, 1) << "no second export while one is written";

  ReleaseWorkers();
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
  EXPECT_FALSE(fake->Progress.Shown) << "the progress goes at the end";
  EXPECT_EQ(fake->Progress.Done, KPoints);
  EXPECT_TRUE(frm->actExportPath->isEnabled());
  EXPECT_TRUE(Read("path.csv") == CsvOf(path)) << "the run it started with";
  TCommandPanel& panel = Seam(*frm).Panel();
  EXPECT_EQ(panel.lblNotice->text(), QStringLiteral("Wrote path.csv (%1 points)").arg(KPoints));
  EXPECT_TRUE(panel.lblNotice->isVisible());
  // The notice ends on its timer (driven here): the panel is as it was.
  panel.NoticeTimer->setInterval(0);
  panel.NoticeTimer->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.NoticeTimer->isActive(); }));
  EXPECT_FALSE(panel.lblNotice->isVisible());
  EXPECT_EQ(Files(), QStringList{"path.csv"}) << "nothing else, no temporary file";
}

// Cancel, closing the window or destroying it stops the worker: no file, no temporary one, no
// message, and a file already there stays as it was.
TEST_F(WindowPath, CancelOrClosingTheWindowLeavesNoFile) {
  struct Case {
    const char* name;
    std::function<void()> stop;
  } const cases[] = {
      {"cancel",
       [this] {
         fake->Progress.Cancel();
         EXPECT_FALSE(fake->Progress.Shown) << "the progress goes at once";
         EXPECT_FALSE(frm->actExportPath->isEnabled()) << "until the worker has stopped";
       }},
      {"close", [this] { frm->close(); }},
  };
  NewRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldWorkers();
    Export("new.csv");
    c.stop();
    ReleaseWorkers();
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(frm->actExportPath->isEnabled());
    EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
  }

  QFile old(dir.filePath("old.csv"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("kept\n");
  old.close();
  HoldWorkers();
  Export("old.csv");
  fake = nullptr;
  frm.reset();  // the worker goes on only to hear that it is to stop
  EXPECT_EQ(Files(), QStringList{"old.csv"});
  EXPECT_EQ(Read("old.csv"), "kept\n");
}

// The desktop's progress says, under its text, the steps done of the total and the share, and
// is named by its task for a screen reader.
TEST(DesktopProgress, SaysTheStepsDoneOfTheTotalAndTheShare) {
  QWidget parent;
  parent.show();
  TDesktopServices services;
  std::unique_ptr<TProgressView> view =
      services.ShowProgress(&parent, "Export Path", "Writing path.csv: 11 points", 11, [] {});
  auto* dialog = parent.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->accessibleName(), "Export Path");
  EXPECT_TRUE(dialog->labelText().startsWith("Writing path.csv: 11 points\n0 of 11 (0.0 %)"))
      << dialog->labelText().toStdString();
  view->SetDone(4);
  EXPECT_TRUE(dialog->labelText().contains("\n4 of 11 (36.3 %)"))
      << dialog->labelText().toStdString();
  EXPECT_EQ(dialog->value(), 4);
}

}  // namespace
