// "New Run...": the window offers the current run (before the first, the command line's choice
// or its own), starts exactly the run the dialog gives and keeps its own after Cancel; the
// desktop's dialog is usable from the keyboard alone, named for a screen reader, and gives an
// offered run back bit for bit when OK is pressed without edits.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/window/NewRunDialog.h"
#include "app/startup/NumberText.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "tests/app/ActiveWindowTest.h"

namespace {

// Compares bit patterns because == takes -0.0 and 0.0 as equal: a run that lost the sign of its
// start x would pass unnoticed.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameRun(const TRunStart& a, const TRunStart& b) {
  return SameBits(a.Point.X, b.Point.X) && SameBits(a.Point.Y, b.Point.Y) &&
         SameBits(a.Velocity.X, b.Velocity.X) && SameBits(a.Velocity.Y, b.Velocity.Y);
}

// Asks the replay itself, so the tests compare the run the window really holds, not the one the
// dialog was told to give.
TRunStart CurrentRun(TmainFrm& frm) {
  return {Seam(frm).Replay().StartPoint(), Seam(frm).Replay().StartVelocity()};
}

// A run whose every number needs all its digits, or its sign, to come back.
const TRunStart KAwkwardRun{{-0.0, std::nextafter(8.0, 0.0)},
                            {0.01 / 3.0, -std::numeric_limits<double>::denorm_min()}};

// fake plays the dialog: a test sets NewRun or CancelNewRun before asking, then reads in
// NewRunOffered what the window proposed.
class WindowNewRun : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    frm->SetRunLength(1000);
  }
  void AskNewRun() { Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); }
};

TEST_F(WindowNewRun, StartsTheRunTheDialogGivesAndKeepsItsOwnOnCancel) {
  // Set before the key is pressed: the window has asked and acted on the answer by the time
  // AskNewRun returns.
  fake->NewRun = KAwkwardRun;
  AskNewRun();
  ASSERT_TRUE(fake->NewRunOffered.has_value()) << "Ctrl+Shift+N asks";
  EXPECT_TRUE(SameRun(*fake->NewRunOffered, KFirstOffer)) << "before the first run";
  EXPECT_TRUE(SameRun(CurrentRun(*frm), KAwkwardRun));
  // Checks the first point made as well as the start kept, so the sign of zero must survive into
  // the path.
  EXPECT_TRUE(SameBits(Seam(*frm).Path()[0].X, -0.0));
  EXPECT_TRUE(Seam(*frm).Replay().Chosen());
  EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::Running);
  const std::vector<TVector2> first = Seam(*frm).Points();

  // OK on what is offered: the same run again.
  frm->SetSpeed(7);
  // With no run of its own to give, the fake accepts the offer, so equal points below mean that
  // the window offered its current run.
  fake->NewRun.reset();
  // Three ticks at speed 7 bring the cursor to 21; without them, finding it at 0 afterwards would
  // not show a restart.
  Tick(3);
  AskNewRun();
  EXPECT_TRUE(SameRun(*fake->NewRunOffered, KAwkwardRun)) << "the current run is offered";
  EXPECT_EQ(Seam(*frm).Points(), first);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), 0) << "from its start";
  EXPECT_EQ(Seam(*frm).Replay().Speed(), 7u) << "the speed is kept";

  // A run unlike the current one is given along with Cancel, so a window that took it regardless
  // would be caught.
  fake->NewRun = TRunStart{{1.0, 2.0}, {0.001, 0.002}};
  fake->CancelNewRun = true;
  Tick(3);
  // Starting the same run over would still pass SameRun; the path generation and a cursor away
  // from 0 tell that apart from leaving the run alone.
  const std::uint64_t generation = Seam(*frm).Replay().PathGeneration();
  const auto cursor = Seam(*frm).Cursor().Pos();
  AskNewRun();
  EXPECT_TRUE(SameRun(CurrentRun(*frm), KAwkwardRun)) << "Cancel keeps the run";
  EXPECT_EQ(Seam(*frm).Replay().PathGeneration(), generation);
  EXPECT_EQ(Seam(*frm).Cursor().Pos(), cursor);
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
}

TEST_F(WindowNewRun, OffersTheCommandLinesChoiceBeforeTheFirstRun) {
  // Only the point is chosen here; the velocity left empty is expected to come from KFirstOffer.
  frm->SetNextRunChoice({TVector2{0.5, -3.0}, std::nullopt});
  fake->CancelNewRun = true;
  frm->actNewRun->trigger();
  ASSERT_TRUE(fake->NewRunOffered.has_value());
  EXPECT_TRUE(SameRun(*fake->NewRunOffered, {{0.5, -3.0}, KFirstOffer.Velocity}));
  EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::NoRun) << "Cancel starts nothing";
}

TEST_F(WindowNewRun, ComesRightAfterNewSimulationInTheMenuAndTheHelp) {
  const std::vector<QAction*>& first = Seam(*frm).CommandGroups().front();
  // Stops the test before the indexing below if the first group holds fewer than two commands.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], frm->actNewSimulation);
  EXPECT_EQ(first[1], frm->actNewRun);
  EXPECT_EQ(frm->actNewRun->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  const QString help = Seam(*frm).HelpText();
  EXPECT_TRUE(help.contains("New Run...")) << help.toStdString();
  // The expected text is built from the key sequence, as its native form differs between
  // platforms, and escaped because the help is HTML.
  EXPECT_TRUE(help.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)
                                .toString(QKeySequence::NativeText)
                                .toHtmlEscaped()))
      << help.toStdString();
}

// The desktop's dialog, shown and active, its keys typed.
class NewRunDialog : public ::testing::Test {
 protected:
  void Show(const TRunStart& offered) {
    parent.show();
    dialog = std::make_unique<TNewRunDialog>(&parent, offered);
    dialog->show();
    // The application has a focus widget only while one of its windows is active, and every key
    // helper here types into that widget.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  QLineEdit* Field(TRunField field) { return dialog->Field(field); }
  // Looked up on each call, since Tab and Alt+Y move the focus in the middle of a test.
  QWidget* Focused() { return QApplication::focusWidget(); }
  // Types text over what the focused field holds.
  void Type(const QString& text) {
    auto* field = qobject_cast<QLineEdit*>(Focused());
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  void Press(Qt::Key key) { QTest::keyClick(Focused(), key); }
  bool OkEnabled() { return dialog->Buttons->button(QDialogButtonBox::Ok)->isEnabled(); }

  QWidget parent;
  // Declared after parent so that it is destroyed first; a parent widget deletes its children,
  // which would leave this pointer to delete the dialog a second time.
  std::unique_ptr<TNewRunDialog> dialog;
};

// The velocity gives slope 0.002 / 0.004 = 0.5, the text expected in the slope field.
constexpr TRunStart KRun{{1.0, -2.0}, {0.004, 0.002}};

TEST_F(NewRunDialog, IsUsableFromTheKeyboardAlone) {
  Show(KRun);
  ASSERT_EQ(Focused(), Field(TRunField::StartX)) << "the first field has the focus";
  EXPECT_EQ(Field(TRunField::StartX)->selectedText(), "1") << "typing replaces it";
  QTest::keyClicks(Focused(), "9");
  EXPECT_EQ(dialog->Message(TRunField::StartX)->text(), "out of range: above -8 and below 8");
  EXPECT_TRUE(Field(TRunField::StartX)->accessibleDescription().contains("out of range"));
  EXPECT_FALSE(OkEnabled());
  Press(Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Enter waits for every field to be right";

  // The blanks around the number are accepted, and the start x of the final run is -7.5.
  Type(" -7.5 ");
  EXPECT_TRUE(dialog->Message(TRunField::StartX)->text().isEmpty());
  EXPECT_TRUE(OkEnabled());
  // The walk ends on the slope field, where the next text is typed.
  for (const TRunField next :
       {TRunField::StartY, TRunField::VelocityX, TRunField::VelocityY, TRunField::Slope}) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Field(next)) << "Tab goes on to field " << static_cast<int>(next);
  }
  EXPECT_EQ(Field(TRunField::Slope)->text(), "0.5");
  Type("1/3");
  // Multiplied first and divided after, as in the last check: that one compares bits, and 0.004 *
  // (1.0 / 3.0) could round differently.
  EXPECT_EQ(Field(TRunField::VelocityY)->text(), ShortestText(0.004 * 1.0 / 3.0))
      << "the slope sets vy";
  QTest::keyClick(dialog.get(), Qt::Key_Y, Qt::AltModifier);
  EXPECT_EQ(Focused(), Field(TRunField::VelocityY)) << "Alt+Y reaches vy";
  Press(Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  ASSERT_TRUE(dialog->Run().has_value());
  EXPECT_TRUE(SameRun(*dialog->Run(), {{-7.5, -2.0}, {0.004, 0.004 * 1.0 / 3.0}}));
}

TEST_F(NewRunDialog, EscapeCancels) {
  Show(KRun);
  // An edit comes first, so Escape is tried on a changed form.
  Type("3");
  Press(Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(NewRunDialog, NamesEveryFieldAndMessageForAScreenReader) {
  Show(KRun);
  Field(TRunField::VelocityX)->setFocus();
  Type("0");
  Field(TRunField::VelocityY)->setFocus();
  Type("0");
  // The problem concerns both velocity fields, but its message stands at vy.
  const QLabel* still = dialog->Message(TRunField::VelocityY);
  EXPECT_EQ(still->accessibleName(), "Velocity vy: vx and vy both 0: the ball would not move");
  // A field without a problem still gets a spoken name, so the loop below can ask for one
  // everywhere.
  EXPECT_EQ(dialog->Message(TRunField::StartX)->accessibleName(), "Start x: no problem");
  EXPECT_FALSE(dialog->accessibleName().isEmpty());
  EXPECT_FALSE(dialog->accessibleDescription().isEmpty());
  for (const TRunField f : {TRunField::StartX, TRunField::StartY, TRunField::VelocityX,
                            TRunField::VelocityY, TRunField::Slope}) {
    SCOPED_TRACE(static_cast<int>(f));
    // The casts give the list one element type; a QLineEdit pointer and a QLabel pointer would not
    // deduce to one.
    for (const QWidget* named :
         {static_cast<QWidget*>(Field(f)), static_cast<QWidget*>(dialog->Message(f))}) {
      EXPECT_FALSE(named->accessibleName().isEmpty()) << named->metaObject()->className();
      EXPECT_FALSE(named->accessibleDescription().isEmpty()) << named->metaObject()->className();
    }
    // The label in front reads as the field's own.
    const QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Field(f));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->relations(QAccessible::Label).isEmpty());
  }
}

// The desktop's services run the dialog: OK without edits gives the offered run and length
// back, bit for bit; Escape leaves them as they were.
TEST(DesktopNewRun, OkWithoutEditsGivesTheOfferedRunBitForBit) {
  QWidget parent;
  parent.show();
  TDesktopServices services;
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    // Queued before the call because AskNewRun returns only once the dialog is closed; the timer
    // fires inside the dialog's own event loop and presses the key there.
    QTimer::singleShot(0, &parent, [key] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      QTest::keyClick(dialog, key);
    });
    // Both values go in as the offer and come back as the answer, so each key starts with fresh
    // ones.
    TRunStart run = KAwkwardRun;
    std::int32_t steps = 12'345;
    EXPECT_EQ(services.AskNewRun(&parent, run, steps), key == Qt::Key_Return);
    EXPECT_TRUE(SameRun(run, KAwkwardRun));
    EXPECT_EQ(steps, 12'345);
  }
}

}  // namespace
