// The view options as one table: each option's flag, run-file key, Copy Run and action agree,
// and the window opens in the view and pair its command line gives, as Copy Run copies them.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/startup/CommandLine.h"
#include "app/runs/RunCommand.h"
#include "app/runs/RunFile.h"
#include "app/workspace/ViewOptionTable.h"
#include "app/startup/WindowStart.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TessaryCommon.h"
#include "tests/app/ActiveWindowTest.h"
#include "tests/app/FakeServices.h"
#include "tests/support/ImageCompare.h"

namespace {

using TMode = TmainFrm::TCompareMode;

constexpr std::int32_t KSteps = 4000;
const QStringList KChosenRun = {"--start", "1.25,-3.5", "--velocity", "0.0071,0.0043",
                                "--steps", "4000"};

TCommandLine Parsed(const QStringList& arguments) {
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + arguments);
  EXPECT_EQ(r.Action, TCommandLineAction::Run) << r.Output.toStdString();
  return r.Options;
}

// Copy Run's line as a shell would split it (its values hold no spaces), without the program.
QStringList Arguments(const QString& line) {
  QStringList arguments = line.split(u' ');
  EXPECT_EQ(arguments.takeFirst(), "caromel") << line.toStdString();
  return arguments;
}

// A window opened as the program opens it from arguments, its ticks driven by hand.
std::unique_ptr<TmainFrm> OpenedWith(const QStringList& arguments) {
  const TCommandLine options = Parsed(arguments);
  ApplySeed(options);
  auto frm = std::make_unique<TmainFrm>(std::make_unique<TFakeServices>());
  frm->GLTimer->setInterval(24 * 3600 * 1000);
  ApplyCommandLine(*frm, options);
  frm->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  StartFromCommandLine(*frm, options);
  return frm;
}

// Plays every run shown to its end.
void Finish(TmainFrm& frm) {
  frm.SetSpeed(MaxSpeed);
  const auto done = [&] {
    const bool left = Seam(frm).CompareMode() == TMode::Off ||
                      Seam(frm).LeftReplay().State() == TReplayState::Complete;
    return left && Seam(frm).Replay().State() == TReplayState::Complete;
  };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        frm.GLTimerTimer(frm.GLTimer);
        return done();
      },
      60'000));
}

class ViewOptionTable : public ActiveWindowTest {};

// Every row, from its flag to the options, a run file, Copy Run's line and its action, and back
// again by each of them; the help lists its flag and its command.
TEST_F(ViewOptionTable, EachOptionGoesEveryWayAndBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TCommandLineResult help = ParseCommandLine({"caromel", "--help"});
  for (const TViewOptionRow& row : ViewOptionRows()) {
    const QString flag = QStringLiteral("--") + QLatin1String(row.Flag);
    // The flag as given: with the value that asks for the option, when it takes one.
    QStringList given{flag};
    if (row.FlagValueOn != nullptr) given << QLatin1String(row.FlagValueOn);
    SCOPED_TRACE(row.Flag);
    TViewOptions asked;
    asked.*row.Field = !row.FlagTurnsOff;
    ASSERT_NE(asked, TViewOptions{}) << "the flag changes the view";

    // The command line.
    const TCommandLine options = Parsed(KChosenRun + given);
    EXPECT_EQ(options.View, asked);
    EXPECT_TRUE(help.Output.contains(flag)) << "--help";
    EXPECT_TRUE(help.Output.simplified().contains(QLatin1String(row.FlagHelp)));

    // A run file, by its key, and opened on the command line.
    TRunRecord run;
    run.Start = {1.25, -3.5};
    run.Velocity = {0.0071, 0.0043};
    run.Steps = KSteps;
    run.View = options.View;
    const QByteArray bytes = RunFileBytes(run);
    const QJsonObject view = QJsonDocument::fromJson(bytes).object().value("view").toObject();
    EXPECT_EQ(view.value(QLatin1String(row.RunFileKey)).toBool(), asked.*row.Field);
    const TRunFileResult read = ParseRunFile(bytes, "view.caromel");
    ASSERT_TRUE(read.Run) << read.Problem.toStdString();
    EXPECT_EQ(read.Run->View, asked);
    const QString file = dir.filePath(QLatin1String(row.Flag) + ".caromel");
    ASSERT_EQ(WriteRunFile(file, run), QString());
    EXPECT_EQ(Parsed({file}).View, asked) << "opened";
    const QString plain = dir.filePath(QStringLiteral("plain.caromel"));
    TRunRecord plainRun = run;
    plainRun.View = {};
    ASSERT_EQ(WriteRunFile(plain, plainRun), QString());
    EXPECT_EQ(Parsed(given + QStringList{plain}).View, TViewOptions{})
        << "the file overrides a flag before it";
    EXPECT_EQ(Parsed(QStringList{plain} + given).View, asked)
        << "a flag after the file overrides it";

    // Copy Run's line names the flag, and reads back as the same view.
    const QString line = RunCommandLine(run);
    EXPECT_TRUE(line.contains(QStringLiteral(" ") + flag + QStringLiteral(" "))) << line.toStdString();
    EXPECT_EQ(Parsed(Arguments(line)).View, asked) << line.toStdString();

    // The window: the action is checked as the view asks, and the action undoes it.
    auto opened = OpenedWith(KChosenRun + given + QStringList{"--run"});
    QAction* action = FindViewAction(*opened, row);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QCoreApplication::translate("TmainFrm", row.CommandText));
    EXPECT_EQ(action->shortcut(), QKeySequence(row.Key));
    EXPECT_EQ(Seam(*opened).ViewOptions(), asked);
    EXPECT_EQ(action->isChecked(), asked.*row.Field);
    EXPECT_TRUE(Seam(*opened).HelpText().contains(action->text()));
    EXPECT_EQ(Parsed(Arguments(RunCommandLine(opened->CurrentRun()))).View, asked) << "copied";
    action->trigger();
    EXPECT_EQ(Seam(*opened).ViewOptions(), TViewOptions{});
    EXPECT_EQ(action->isChecked(), TViewOptions{}.*row.Field);
    EXPECT_FALSE(RunCommandLine(opened->CurrentRun()).contains(flag)) << "the default view";
  }
}

// Every option at once, and the compare view of the models, from the window's command line.
TEST(ViewOptionWindow, OpensInTheViewAndPairGiven) {
  const TViewOptions all{.Trace = false, .Density = true, .Plot = true, .Square = true,
                         .MarkBall = true, .Light = true};
  auto frm = OpenedWith(KChosenRun + QStringList{"--plot", "--density", "--square", "--mark-ball",
                                                 "--point", "--theme", "light", "--compare",
                                                 "models", "--run"});
  EXPECT_EQ(Seam(*frm).ViewOptions(), all);
  EXPECT_EQ(Seam(*frm).CompareMode(), TMode::Models);
  EXPECT_EQ(Seam(*frm).Replay().Model(), TPathModel::Exact);
  EXPECT_EQ(Seam(*frm).LeftReplay().Model(), TPathModel::Stepped);
  for (const TViewOptionRow& row : ViewOptionRows()) {
    EXPECT_EQ(FindViewAction(*frm, row)->isChecked(), all.*row.Field) << row.Flag;
  }
  EXPECT_TRUE(frm->actCompare->isChecked());

  // Without a run there is nothing to compare yet: the window waits in the single view, and its
  // first run shows beside the other model.
  auto waiting = OpenedWith({"--compare", "models", "--square"});
  EXPECT_EQ(Seam(*waiting).CompareMode(), TMode::Off);
  EXPECT_EQ(Seam(*waiting).Replay().State(), TReplayState::NoRun);
  EXPECT_TRUE(Seam(*waiting).ViewOptions().Square);
  waiting->actNewSimulation->trigger();
  EXPECT_EQ(Seam(*waiting).CompareMode(), TMode::Models);
  EXPECT_EQ(Seam(*waiting).Replay().Model(), TPathModel::Exact);
  EXPECT_EQ(Seam(*waiting).LeftReplay().Model(), TPathModel::Stepped);

  // A second run of the first's length and model, from the start and velocity given.
  auto paired = OpenedWith(KChosenRun + QStringList{"--model", "exact", "--compare-start",
                                                    "-2,0.5", "--run"});
  EXPECT_EQ(Seam(*paired).CompareMode(), TMode::PreviousRun);
  EXPECT_EQ(Seam(*paired).LeftReplay().StartPoint(), (TVector2{-2, 0.5}));
  EXPECT_EQ(Seam(*paired).LeftReplay().StartVelocity(), (TVector2{0.0071, 0.0043}));
  EXPECT_EQ(Seam(*paired).LeftReplay().Model(), TPathModel::Exact);
  EXPECT_EQ(Seam(*paired).LeftReplay().Path().size(), std::size_t{KSteps});
}

// Copy Run's line, parsed, gives back the view, the pair and --run; pasted, it opens a window
// that shows the same thing, pixel for pixel.
TEST_F(ViewOptionTable, CopyRunCopiesWhatIsShown) {
  frm->SetRunLength(KSteps);
  struct Case {
    const char* name;
    std::function<void()> make;
    TMode mode;
  } const cases[] = {
      {"a drawn run in the point view, marked",
       [this] {
         SetUniformRandomState(0x51);
         Key(Qt::Key_N, Qt::ControlModifier);
         Key(Qt::Key_T, Qt::ControlModifier);
         Key(Qt::Key_B);
       },
       TMode::Off},
      {"the models of a chosen run, in the density view on a square table",
       [this] {
         Seam(*frm).NewRunFrom(TRunStart{{-1.0 / 3, 0.1}, {0.0012345678901234, -0.007}});
         Key(Qt::Key_V);
         Key(Qt::Key_Q);
         Key(Qt::Key_K);
       },
       TMode::Models},
      {"beside the chosen run before it",
       [this] {
         Seam(*frm).NewRunFrom(TRunStart{{2.5, -0.0}, {-0.003, 0.0011}});
         Seam(*frm).NewRunFrom(TRunStart{{-7.25, 6}, {0.0049, 0.0051}});
         Key(Qt::Key_K, Qt::ShiftModifier);
       },
       TMode::PreviousRun},
      {"beside the drawn run before it, exact and longer",
       [this] {
         SetUniformRandomState(0x77);
         frm->SetRunLength(KSteps + 1500);
         frm->SetModel(TPathModel::Exact);
         Key(Qt::Key_N, Qt::ControlModifier);
         frm->SetModel(TPathModel::Stepped);
         frm->SetRunLength(KSteps);
         Seam(*frm).NewRunFrom(TRunStart{{0.5, 0.25}, {-0.0061, 0.0033}});
         Key(Qt::Key_B);
         Key(Qt::Key_K, Qt::ShiftModifier);
       },
       TMode::PreviousRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to the single view: K leaves the models' view, and turns the other into it first.
    for (int i = 0; i < 2 && Seam(*frm).CompareMode() != TMode::Off; ++i) {
      frm->actCompare->trigger();
    }
    Seam(*frm).SetViewOptions({});
    c.make();
    ASSERT_EQ(Seam(*frm).CompareMode(), c.mode);
    Finish(*frm);
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString line = QGuiApplication::clipboard()->text();
    SCOPED_TRACE(line.toStdString());

    const TCommandLine options = Parsed(Arguments(line));
    EXPECT_EQ(options.View, Seam(*frm).ViewOptions());
    EXPECT_TRUE(options.RunAtStart);
    EXPECT_EQ(options.CompareModels, c.mode == TMode::Models);
    EXPECT_EQ(options.SecondRun(), c.mode == TMode::PreviousRun);
    const TCompareRecord pair = CommandLinePair(options, frm->CurrentRun());
    EXPECT_EQ(pair, frm->CurrentRun().Compare);
    if (c.mode == TMode::PreviousRun) {
      const TReplay& left = Seam(*frm).LeftReplay();
      EXPECT_EQ(pair.Start, left.StartPoint());
      EXPECT_EQ(pair.Velocity, left.StartVelocity());
      EXPECT_EQ(pair.Steps, std::int32_t(left.Path().size()));
      EXPECT_EQ(pair.Model, left.Model());
    }

    auto pasted = OpenedWith(Arguments(line));
    EXPECT_EQ(Seam(*pasted).CompareMode(), c.mode);
    EXPECT_EQ(Seam(*pasted).ViewOptions(), Seam(*frm).ViewOptions());
    Finish(*pasted);
    EXPECT_EQ(Seam(*pasted).Points(), Seam(*frm).Points());
    EXPECT_TRUE(SamePixels(Seam(*pasted).ScenePicture(), Seam(*frm).ScenePicture()));

    // With --picture, the real program without a display writes what Ctrl+S saves.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("copied.png");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CAROMEL_EXE), Arguments(line) + QStringList{"--picture", file});
    ASSERT_TRUE(program.waitForFinished(120'000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(SamePixels(QImage(file), Seam(*frm).ScenePicture()));
  }
}

}  // namespace
