// A run's length in the window (Run Length..., Ctrl+L), the coverage table (Ctrl+I) and the
// step length in sight: the real window with its services one fake.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "app/window/CoverageTableDialog.h"
#include "app/workspace/RunLength.h"
#include "app/window/RunLengthDialog.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TessaryCommon.h"
#include "tests/app/ActiveWindowTest.h"

namespace {

constexpr std::int32_t KSteps = 3000;
const TRunStart KHalf{{0.1, 0.2}, {0.004, 0.002}};

class WindowSteps : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    frm->SetRunLength(KSteps);
  }
  void AskLength(const QString& typed) {
    fake->RunLengthAnswer = typed;
    Key(Qt::Key_L, Qt::ControlModifier);
  }
  std::int64_t Length() const { return static_cast<std::int64_t>(Seam(*frm).Path().size()); }
};

// Each way of writing a length makes the run again from its start at that length, as a new
// run in the history; the next run keeps the length.
TEST_F(WindowSteps, RunLengthRemakesTheRunAndKeepsItForTheNext) {
  for (const char* typed : {"10000", "10 000", "1e4", "10^4"}) {
    SCOPED_TRACE(typed);
    frm->SetRunLength(KSteps);
    Seam(*frm).NewRunFrom(KHalf);
    Tick(2);
    Key(Qt::Key_P);
    const std::vector<TVector2> before = Seam(*frm).Points();
    AskLength(typed);
    EXPECT_EQ(fake->RunLengthOffered, KSteps) << "offers the run's own length";
    ASSERT_EQ(Length(), 10'000);
    EXPECT_EQ(Seam(*frm).Cursor().Pos(), 0) << "from its start";
    EXPECT_FALSE(Seam(*frm).Paused());
    const std::vector<TVector2> after = Seam(*frm).Points();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the same run";
    EXPECT_TRUE(Seam(*frm).ReadoutShown().startsWith("step 1 of 10000 ("))
        << Seam(*frm).ReadoutShown().toStdString();
    EXPECT_TRUE(Seam(*frm).ReadoutShown().contains("start 0.1,0.2   velocity 0.004,0.002"));

    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Length(), KSteps) << "the run before is in the history at its own length";
    Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Length(), 10'000);
    SetUniformRandomState(7);
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Length(), 10'000) << "a later run keeps the length";
  }
  EXPECT_TRUE(fake->Errors.isEmpty());
}

// A length that is not one, or out of range, is answered with RunLength's message and changes
// nothing: not the run, not the length of the next; Cancel changes nothing either.
TEST_F(WindowSteps, ABadLengthChangesNothing) {
  Seam(*frm).NewRunFrom(KHalf);
  Tick(1);
  const std::vector<TVector2> before = Seam(*frm).Points();
  const std::int64_t cursor = Seam(*frm).Cursor().Pos();
  int errors = 0;
  // The dialog asks from a thousand points: 999 is as wrong as 10^9, in the same words.
  for (const char* typed : {"10^9", "1", "999", "abc", "1.5", "", "1e6 steps"}) {
    SCOPED_TRACE(typed);
    AskLength(typed);
    ASSERT_EQ(fake->Errors.size(), ++errors);
    EXPECT_EQ(fake->Errors.back().toStdString(), RunLength::Problem(typed, ValueLimits::AskedSteps));
    EXPECT_TRUE(fake->Errors.back().endsWith("expected a whole number from 1000 to 100000000"));
    EXPECT_EQ(Seam(*frm).Points(), before);
    EXPECT_EQ(Seam(*frm).Cursor().Pos(), cursor);
  }
  fake->RunLengthAnswer.reset();
  Key(Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(Seam(*frm).Points(), before) << "Cancel";
  EXPECT_FALSE(frm->actPreviousRun->isEnabled()) << "no run added to the history";
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Length(), KSteps);
}

// Before the first run the length is kept for it.
TEST_F(WindowSteps, RunLengthBeforeTheFirstRunIsTheFirstRunsLength) {
  AskLength("2 500");
  EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::NoRun);
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Length(), 2'500);
}

// New Run offers the run's length and starts the run at the length typed, which later runs keep.
TEST_F(WindowSteps, NewRunTakesTheStepsTyped) {
  Seam(*frm).NewRunFrom(KHalf);
  fake->NewRun = TRunStart{{1.0, 2.0}, {0.001, 0.002}};
  fake->NewRunSteps = 5'000;
  Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(fake->NewRunStepsOffered, KSteps);
  EXPECT_EQ(Length(), 5'000);
  EXPECT_EQ(Seam(*frm).Path()[0], (TVector2{1.0, 2.0}));
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Length(), 5'000);
}

// The coverage table is made for the run where its cursor stands, or for both sides compared.
TEST_F(WindowSteps, CoverageTableIsOfTheRunOrOfBothSides) {
  Key(Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(fake->CoverageTableRuns.empty()) << "no run yet";
  Seam(*frm).NewRunFrom(KHalf);
  Tick(3);
  Key(Qt::Key_I, Qt::ControlModifier);
  ASSERT_EQ(fake->CoverageTableRuns.size(), 1u);
  const TCoverageRun run = fake->CoverageTableRuns[0];
  EXPECT_EQ(run.Name, "");
  EXPECT_EQ(run.Start.Point, KHalf.Point);
  EXPECT_EQ(run.Start.Velocity, KHalf.Velocity);
  EXPECT_EQ(run.Steps, KSteps);
  EXPECT_EQ(run.CursorStep, Seam(*frm).Replay().PointsShown());

  Key(Qt::Key_K);
  Key(Qt::Key_I, Qt::ControlModifier);
  ASSERT_EQ(fake->CoverageTableRuns.size(), 2u);
  EXPECT_EQ(fake->CoverageTableRuns[0].Name, "left");
  EXPECT_EQ(fake->CoverageTableRuns[1].Name, "right");
  for (const TCoverageRun& side : fake->CoverageTableRuns) {
    EXPECT_EQ(side.Start.Velocity, KHalf.Velocity);
    EXPECT_EQ(side.Steps, KSteps);
  }
}

// The help lists both commands with their keys and says what the step length does.
TEST_F(WindowSteps, HelpNamesTheCommandsAndTheStepLength) {
  const QString help = Seam(*frm).HelpText();
  for (const char* text : {"Run Length...", "Ctrl+L", "Coverage Table...", "Ctrl+I",
                           "step length"}) {
    EXPECT_TRUE(help.contains(QLatin1String(text))) << text;
  }
}

// The dialog takes OK only for a length, and says what is wrong in RunLength's words.
TEST(RunLengthDialogTest, TakesOkOnlyForALength) {
  TRunLengthDialog dialog(nullptr, 1'000'000);
  EXPECT_EQ(dialog.Field->text(), QStringLiteral("1 000 000"));
  EXPECT_EQ(dialog.Field->selectedText(), dialog.Field->text()) << "pre-selected";
  QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
  struct Case {
    const char* typed;
    std::optional<std::int32_t> steps;
  } const cases[] = {{"10^8", 100'000'000}, {"1e9", std::nullopt}, {"12 345", 12'345},
                     {"1 000", 1'000},     {"999", std::nullopt}, {"x", std::nullopt}};
  for (const Case& c : cases) {
    dialog.Field->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(dialog.Steps(), c.steps) << c.typed;
    EXPECT_EQ(ok->isEnabled(), c.steps.has_value()) << c.typed;
    EXPECT_EQ(dialog.Note->text().toStdString(),
              c.steps ? std::string() : RunLength::Problem(c.typed, ValueLimits::AskedSteps))
        << c.typed;
  }
}

// The dialog counts off the interface thread, then shows the rows as the copied text has them;
// Copy and Ctrl+C put that text on the clipboard.
TEST(CoverageTableDialogTest, ShowsAndCopiesTheRows) {
  const std::vector<TCoverageRun> runs = {{"left", KHalf, 2'000, 1'500},
                                          {"right", {{0.1, 0.2}, {0.004, 0.0024721360}}, 1'200, 7}};
  TCoverageTableDialog dialog(nullptr, runs);
  dialog.show();
  QSignalSpy counted(&dialog, &TCoverageTableDialog::Counted);
  ASSERT_TRUE(counted.wait(60'000));
  std::vector<TCoverageSide> expected;
  for (const TCoverageRun& run : runs) expected.push_back(CoverageTable::Side(run));
  EXPECT_EQ(dialog.Sides(), expected);
  const QString tsv = QString::fromStdString(CoverageTable::Tsv(expected));
  const QStringList lines = tsv.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(dialog.Table->rowCount(), lines.size() - 1);
  for (int row = 0; row < dialog.Table->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < dialog.Table->columnCount(); ++column)
      cells << dialog.Table->item(row, column)->text();
    EXPECT_EQ(cells.join(u'\t'), lines[row + 1]);
  }
  QGuiApplication::clipboard()->clear();
  dialog.CopyButton->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), tsv);
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(dialog.Table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), tsv) << "Ctrl+C";
}

}  // namespace
