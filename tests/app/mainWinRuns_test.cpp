// Runs kept and made again in the window: the history of runs (Alt+Left, Alt+Right), and Copy
// Run's command line, which the real program turns into the window's own picture.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <tuple>
#include <vector>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TessaryCommon.h"
#include "tests/app/ActiveWindowTest.h"
#include "tests/support/ImageCompare.h"

namespace {

constexpr std::int32_t KSteps = 3000;

class WindowRuns : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    frm->SetRunLength(KSteps);
  }
  void DrawnRun(std::uint32_t seed) {
    SetUniformRandomState(seed);
    Key(Qt::Key_N, Qt::ControlModifier);
  }
  // What a run looks like from outside: its points, where it stands, how it is shown.
  struct TSeen {
    std::vector<TVector2> Points;
    std::int64_t Cursor = 0;
    bool Paused = false;
    TViewOptions View;
    QString Readout;
    QImage Picture;
  };
  TSeen Seen() {
    // A refresh, as any command makes: the readout shown is the live one.
    Seam(*frm).SetViewOptions(Seam(*frm).ViewOptions());
    return {Seam(*frm).Points(),         Seam(*frm).Cursor().Pos(),   Seam(*frm).Paused(),
            Seam(*frm).ViewOptions(),    Seam(*frm).ReadoutShown(),   Seam(*frm).ScenePicture()};
  }
  static void ExpectSame(const TSeen& a, const TSeen& b, const char* what) {
    EXPECT_EQ(a.Points, b.Points) << what;
    EXPECT_EQ(a.Cursor, b.Cursor) << what;
    EXPECT_EQ(a.Paused, b.Paused) << what;
    EXPECT_EQ(a.View, b.View) << what;
    EXPECT_EQ(a.Readout.toStdString(), b.Readout.toStdString()) << what;
    EXPECT_TRUE(SamePixels(a.Picture, b.Picture)) << what;
  }
};

// Back and forward make each run again from its record: the same points, cursor, pause, view,
// readout and picture as when it was left; a drawn run keeps its seed, a chosen one its start.
TEST_F(WindowRuns, HistoryMakesEachRunAgainAsItWasLeft) {
  EXPECT_FALSE(frm->actPreviousRun->isEnabled());
  DrawnRun(0x2026);
  Tick(3);
  Key(Qt::Key_P);
  Key(Qt::Key_V);  // the density view
  const TSeen first = Seen();
  ASSERT_TRUE(first.Readout.contains("seed 0x00002026")) << first.Readout.toStdString();

  Seam(*frm).NewRunFrom(TRunStart{{0.1, -7.25}, {0.004, 0.002}});
  Key(Qt::Key_M);  // the exact billiard
  Key(Qt::Key_V);
  Key(Qt::Key_Q);  // the square table
  Tick(2);
  const TSeen second = Seen();
  ASSERT_TRUE(second.Readout.contains("start 0.1,-7.25   velocity 0.004,0.002"))
      << second.Readout.toStdString();

  DrawnRun(0x77);
  Tick(1);
  const TSeen third = Seen();
  EXPECT_TRUE(frm->actPreviousRun->isEnabled());
  EXPECT_FALSE(frm->actNextRun->isEnabled());

  Key(Qt::Key_Left, Qt::AltModifier);
  ExpectSame(Seen(), second, "back to the second");
  Key(Qt::Key_Left, Qt::AltModifier);
  ExpectSame(Seen(), first, "back to the first");
  EXPECT_FALSE(frm->actPreviousRun->isEnabled());
  Key(Qt::Key_Left, Qt::AltModifier);
  ExpectSame(Seen(), first, "nothing before the first");
  Key(Qt::Key_Right, Qt::AltModifier);
  ExpectSame(Seen(), second, "forward to the second");
  Key(Qt::Key_Right, Qt::AltModifier);
  ExpectSame(Seen(), third, "forward to the third");
  EXPECT_FALSE(frm->actNextRun->isEnabled());

  // A run left somewhere else is found there again.
  Key(Qt::Key_Left, Qt::AltModifier);
  Key(Qt::Key_End);
  const TSeen moved = Seen();
  Key(Qt::Key_Right, Qt::AltModifier);
  Key(Qt::Key_Left, Qt::AltModifier);
  ExpectSame(Seen(), moved, "the second where it was left");
}

// Short of memory a run from the history is not made; the current one stays, and so does the
// history's place in it.
TEST_F(WindowRuns, HistoryShortOfMemoryKeepsTheCurrentRun) {
  DrawnRun(1);
  DrawnRun(2);
  const TSeen second = Seen();
  fake->FailReserve = true;
  Key(Qt::Key_Left, Qt::AltModifier);
  ExpectSame(Seen(), second, "kept");
  EXPECT_EQ(fake->Errors.size(), 1);
  fake->FailReserve = false;
  EXPECT_FALSE(frm->actNextRun->isEnabled()) << "still the newest";
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(Seam(*frm).ReadoutShown().contains("seed 0x00000001"));
}

// The real program, without a display, run with Copy Run's command line and --picture, writes the
// picture the window saves, for a drawn run and a chosen one.
TEST_F(WindowRuns, CopyRunsCommandWritesTheWindowsPicture) {
  EXPECT_FALSE(frm->actCopyRun->isEnabled()) << "no run yet";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::function<void()> make;
  } const cases[] = {
      {"drawn", [this] { DrawnRun(0xbeef); }},
      {"chosen",
       [this] {
         Seam(*frm).NewRunFrom(TRunStart{{-1.0 / 3, 0.1}, {0.0012345678901234, -0.007}});
       }},
      {"chosen, exact, square, marked",
       [this] {
         Key(Qt::Key_M);
         Key(Qt::Key_Q);
         Key(Qt::Key_B);
         Seam(*frm).NewRunFrom(TRunStart{{7.9, -7.9}, {-0.01, 0.0099}});
       }},
  };
  for (const Case& c : cases) {
    c.make();
    frm->SetSpeed(KSteps);
    Tick(1);
    ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete) << c.name;
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString line = QGuiApplication::clipboard()->text();
    QStringList arguments = line.split(u' ');
    ASSERT_EQ(arguments.takeFirst(), "caromel") << line.toStdString();
    const QString file = dir.filePath(QString::fromLatin1(c.name) + ".png");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CAROMEL_EXE), arguments + QStringList{"--picture", file});
    ASSERT_TRUE(program.waitForFinished(120'000)) << c.name;
    ASSERT_EQ(program.exitCode(), 0) << c.name << ": " << line.toStdString() << "\n"
                                     << program.readAllStandardError().toStdString();
    EXPECT_TRUE(SamePixels(QImage(file), Seam(*frm).ScenePicture()))
        << c.name << ": " << line.toStdString();
  }
}

// Save Run keeps the run as it stands; Open Run and a dropped file show it again exactly, each as
// a new run in the history.
TEST_F(WindowRuns, ARunSavedIsOpenedAgainAsItWasLeft) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_FALSE(frm->actSaveRun->isEnabled()) << "no run yet";
  Seam(*frm).NewRunFrom(TRunStart{{-0.0, 1.0 / 3}, {0.0041, -0.0022}});
  Tick(4);
  Key(Qt::Key_P);
  Key(Qt::Key_T, Qt::ControlModifier);  // the point alone
  Key(Qt::Key_C);                       // the plot
  Key(Qt::Key_B);
  const TSeen kept = Seen();
  fake->SaveAs = dir.filePath("lesson.caromel");
  Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join(u'\n').toStdString();

  DrawnRun(5);
  fake->OpenAs = dir.filePath("lesson.caromel");
  Key(Qt::Key_O, Qt::ControlModifier);
  ExpectSame(Seen(), kept, "opened");
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(Seam(*frm).ReadoutShown().contains("seed 0x00000005")) << "the run before it";

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.filePath("lesson.caromel"))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frm.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frm.get(), &drop);
  ExpectSame(Seen(), kept, "dropped");

  QMimeData other;
  other.setUrls({QUrl::fromLocalFile(dir.filePath("picture.png"))});
  QDragEnterEvent refused(QPoint(100, 100), Qt::CopyAction, &other, Qt::LeftButton,
                          Qt::NoModifier);
  refused.setAccepted(false);
  QApplication::sendEvent(frm.get(), &refused);
  EXPECT_FALSE(refused.isAccepted()) << "only run files";
}

// A file that is not a run is refused with one message naming it, and the current run stays.
TEST_F(WindowRuns, AFileThatIsNotARunKeepsTheCurrentRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  write("junk.caromel", "not json");
  write("range.caromel",
        R"({"format": "caromel-run", "version": 1, "start": [9, 0], "velocity": [0.001, 0],
            "steps": 1000, "model": "stepped"})");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.caromel"));
  DrawnRun(3);
  Tick(2);
  const TSeen before = Seen();
  for (const char* name : {"junk.caromel", "range.caromel", "folder.caromel", "missing.caromel"}) {
    fake->Errors.clear();
    fake->OpenAs = dir.filePath(name);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(fake->Errors.size(), 1) << name;
    EXPECT_TRUE(fake->Errors[0].contains(name)) << fake->Errors[0].toStdString();
    ExpectSame(Seen(), before, name);
  }
  EXPECT_TRUE(fake->Errors[0].startsWith("The run was not opened.")) << fake->Errors[0].toStdString();
  fake->OpenAs.clear();
  fake->Errors.clear();
  Key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(fake->Errors.isEmpty()) << "Cancel says nothing";
  ExpectSame(Seen(), before, "cancelled");
}

// A run saved in the compare view keeps its pair: opened again, the window shows both sides as
// they were, beside the other model or beside the run before it.
TEST_F(WindowRuns, ARunFileKeepsThePairOfTheCompareView) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto save = [&](const char* name) {
    fake->SaveAs = dir.filePath(name);
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  };
  DrawnRun(7);
  Tick(2);
  Key(Qt::Key_K);
  Key(Qt::Key_P);
  ASSERT_EQ(Seam(*frm).CompareMode(), TmainFrm::TCompareMode::Models);
  const TSeen models = Seen();
  save("models.caromel");

  Key(Qt::Key_K);
  frm->SetRunLength(KSteps / 2);
  Seam(*frm).NewRunFrom(TRunStart{{1, 2}, {0.003, -0.001}});
  Key(Qt::Key_K, Qt::ShiftModifier);
  Tick(3);
  Key(Qt::Key_P);
  ASSERT_EQ(Seam(*frm).CompareMode(), TmainFrm::TCompareMode::PreviousRun);
  const TSeen previous = Seen();
  save("previous.caromel");
  ASSERT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join(u'\n').toStdString();

  Key(Qt::Key_K, Qt::ShiftModifier);
  DrawnRun(9);
  for (const auto& [name, seen, mode] :
       {std::tuple{"models.caromel", &models, TmainFrm::TCompareMode::Models},
        std::tuple{"previous.caromel", &previous, TmainFrm::TCompareMode::PreviousRun},
        std::tuple{"models.caromel", &models, TmainFrm::TCompareMode::Models}}) {
    fake->OpenAs = dir.filePath(name);
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Seam(*frm).CompareMode(), mode) << name;
    ExpectSame(Seen(), *seen, name);
  }
}

}  // namespace
