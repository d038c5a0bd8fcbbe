// The window's commands as actions: one action per command with its shortcuts and state, the
// buttons and the context menu as views of them, the help generated from them, and failures of
// memory that leave the window as it was.

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"
#include "tests/app/ActiveWindowTest.h"

namespace {

// Drives the real window with keys, mouse clicks and ticks given by hand, and after each step
// compares an action's state with whatever shows it: a button, the menu, the help text or the
// scene. The tests reach the window's inner state through Seam(*frm) and read what would be shown
// to the user, such as errors and help, from fake. Steps within a test build on the state the
// earlier ones left, so their order matters.
class WindowActions : public ActiveWindowTest {
 protected:
  // Every action the window has, whether or not a menu or the help lists it.
  QSet<QAction*> WindowActionSet() const {
    // actions() returns its list by value, so it is kept in a local: begin and end must come from
    // one list, not from two temporaries.
    const QList<QAction*> all = frm->actions();
    return {all.begin(), all.end()};
  }
};

TEST_F(WindowActions, EachCommandHasItsShortcutAndFollowsTheReplayState) {
  struct Command {
    // A pointer to member, so that a row names the action without a window; the loop below joins
    // it to frm.
    QAction* TmainFrm::*action;
    QKeySequence key;
    bool checkable;
  };
  const Command commands[] = {
      {&TmainFrm::actNewSimulation, QKeySequence(Qt::CTRL | Qt::Key_N), false},
      {&TmainFrm::actShowTrace, QKeySequence(Qt::CTRL | Qt::Key_T), true},
      {&TmainFrm::actSetSpeed, QKeySequence(Qt::CTRL | Qt::Key_D), false},
      {&TmainFrm::actFaster, QKeySequence(Qt::Key_Plus), false},
      {&TmainFrm::actSlower, QKeySequence(Qt::Key_Minus), false},
      {&TmainFrm::actPause, QKeySequence(Qt::Key_P), true},
      {&TmainFrm::actDensity, QKeySequence(Qt::Key_V), true},
      {&TmainFrm::actSquareTable, QKeySequence(Qt::Key_Q), true},
      {&TmainFrm::actMarkBall, QKeySequence(Qt::Key_B), true},
      {&TmainFrm::actStepForward, QKeySequence(Qt::Key_Right), false},
      {&TmainFrm::actStepBack, QKeySequence(Qt::Key_Left), false},
      {&TmainFrm::actPageForward, QKeySequence(Qt::Key_PageDown), false},
      {&TmainFrm::actPageBack, QKeySequence(Qt::Key_PageUp), false},
      {&TmainFrm::actFirstPoint, QKeySequence(Qt::Key_Home), false},
      {&TmainFrm::actLastPoint, QKeySequence(Qt::Key_End), false},
      {&TmainFrm::actSavePicture, QKeySequence(Qt::CTRL | Qt::Key_S), false},
      {&TmainFrm::actExportPath, QKeySequence(Qt::CTRL | Qt::Key_E), false},
      {&TmainFrm::actExportVideo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), false},
      {&TmainFrm::actHelp, QKeySequence(QKeySequence::HelpContents), false},
  };
  for (const Command& c : commands) {
    const QAction* action = frm.get()->*c.action;
    SCOPED_TRACE(action->text().toStdString());
    // shortcut() gives only the first of an action's keys. Further ones, such as "=" for
    // actFaster, are checked through the help in KeysAreNamedAsWrittenAndEachOnce.
    EXPECT_EQ(action->shortcut(), c.key);
    EXPECT_EQ(action->isCheckable(), c.checkable);
    EXPECT_TRUE(action->toolTip().contains(c.key.toString(QKeySequence::NativeText)))
        << action->toolTip().toStdString();
  }

  // Which commands apply, and which are checked, in each state of the replay.
  struct State {
    const char* name;
    std::function<void()> reach;
    bool pauseEnabled, paused, stepping;
  };
  // The rows are a sequence, not independent cases: each reach starts from the state the row
  // before it left, so "paused" needs "running" first. Reordering them breaks the test.
  const State states[] = {
      {"no run", [] {}, false, false, false},
      {"running", [&] { Key(Qt::Key_N, Qt::ControlModifier); }, true, false, false},
      {"paused", [&] { Key(Qt::Key_P); }, true, true, true},
      {"complete",
       [&] {
         // The row before left the run paused, and this second P resumes it. Only then can the
         // single tick at the highest speed carry it to its end.
         Key(Qt::Key_P);
         frm->SetSpeed(MaxSpeed);
         Tick();
       },
       false, false, true},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    s.reach();
    EXPECT_EQ(frm->actPause->isEnabled(), s.pauseEnabled);
    EXPECT_EQ(frm->actPause->isChecked(), s.paused);
    for (QAction* step : {frm->actStepForward, frm->actStepBack, frm->actPageForward,
                          frm->actPageBack, frm->actFirstPoint, frm->actLastPoint}) {
      EXPECT_EQ(step->isEnabled(), s.stepping) << step->text().toStdString();
    }
    // The timer runs in one state only. For "running" the condition is true && !false; "paused"
    // fails on its second half, "no run" and "complete" on the first.
    EXPECT_EQ(frm->GLTimer->isActive(), s.pauseEnabled && !s.paused) << "the timer follows";
  }
}

TEST_F(WindowActions, ButtonsAreViewsOfTheirActions) {
  EXPECT_TRUE(frm->actShowTrace->isChecked());
  EXPECT_TRUE(frm->btnShowTrace->Down());
  QTest::mouseClick(frm->btnShowTrace, Qt::LeftButton);
  EXPECT_FALSE(frm->actShowTrace->isChecked()) << "a click goes through the action";
  EXPECT_FALSE(Seam(*frm).ViewOptions().Trace);
  frm->actShowTrace->trigger();
  EXPECT_TRUE(frm->btnShowTrace->Down()) << "the down state follows the action";
  EXPECT_TRUE(Seam(*frm).ViewOptions().Trace);

  frm->actNewSimulation->setEnabled(false);
  EXPECT_FALSE(frm->btnRun->Enabled());
  QTest::mouseClick(frm->btnRun, Qt::LeftButton);
  // An empty path proves something only because no run has been started earlier in this test. The
  // same click after enabling the action then shows that the click itself reaches the button.
  EXPECT_TRUE(Seam(*frm).Path().empty()) << "a disabled action's button does nothing";
  frm->actNewSimulation->setEnabled(true);
  EXPECT_TRUE(frm->btnRun->Enabled());
  QTest::mouseClick(frm->btnRun, Qt::LeftButton);
  EXPECT_FALSE(Seam(*frm).Path().empty());

  EXPECT_EQ(frm->btnSetSpeed->toolTip(), frm->actSetSpeed->toolTip());
}

TEST_F(WindowActions, ContextMenuAndHelpListEveryAction) {
  const QSet<QAction*> all = WindowActionSet();
  // With no actions at all, the set comparison and the loop below would pass without checking
  // anything.
  ASSERT_FALSE(all.isEmpty());

  // Separators in a QMenu are actions too and are left out. Comparing sets catches both a missing
  // action and an extra one, but not one listed twice.
  QSet<QAction*> inMenu;
  for (QAction* a : Seam(*frm).ContextMenu()->actions()) {
    if (!a->isSeparator()) inMenu.insert(a);
  }
  EXPECT_EQ(inMenu, all) << "the context menu holds every action";

  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(300, 200),
                               frm->mapToGlobal(QPoint(300, 200)));
  // sendEvent returns only when the handler is done, so the visible menu on the next line also
  // shows that opening it does not block until it is closed.
  QCoreApplication::sendEvent(frm.get(), &rightClick);
  EXPECT_TRUE(Seam(*frm).ContextMenu()->isVisible());
  // An open popup takes the keyboard in Qt, so the menu is closed before F1 is sent.
  Seam(*frm).ContextMenu()->close();

  Key(Qt::Key_F1);
  ASSERT_FALSE(fake->HelpShown.isEmpty()) << "F1 opens the help";
  EXPECT_EQ(fake->HelpShown, Seam(*frm).HelpText());
  for (const QAction* action : all) {
    SCOPED_TRACE(action->text().toStdString());
    // The help is HTML, so the text is looked up in its escaped form: a "<" would stand there as
    // "&lt;".
    EXPECT_TRUE(fake->HelpShown.contains(action->text().toHtmlEscaped()));
    // Only the first combination of each sequence is looked up, which is enough for shortcuts of a
    // single chord.
    for (const QKeySequence& key : action->shortcuts()) {
      // A keypad key goes by the main keyboard's name.
      const QKeySequence named(
          QKeyCombination(key[0].keyboardModifiers() & ~Qt::KeypadModifier, key[0].key()));
      EXPECT_TRUE(
          fake->HelpShown.contains(named.toString(QKeySequence::NativeText).toHtmlEscaped()))
          << key.toString().toStdString();
    }
  }
  EXPECT_TRUE(fake->HelpShown.contains("readout"));
}

// The help and the tooltips name the keys as a person writes them, each once: the keypad's
// plus and minus are the same "+" and "-" as the main keyboard's.
TEST_F(WindowActions, KeysAreNamedAsWrittenAndEachOnce) {
  const QString help = Seam(*frm).HelpText();
  const struct {
    QAction* action;
    QString keys;
  } cases[] = {{frm->actFaster, "+, ="},
               {frm->actSlower, "-"},
               {frm->actSquareTable, "Q"},
               {frm->actMarkBall, "B"},
               {frm->actNewSimulation, "Ctrl+N"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action->text().toStdString());
    // The closing tag directly after the keys makes this an exact match of the cell: "-" followed
    // by a second name for the same key would fail. Giving both strings to one arg call fills the
    // places in one pass, so a percent sign in a text is not taken for a place.
    EXPECT_TRUE(help.contains(QStringLiteral("<b>%1</b></td><td>%2</td>")
                                  .arg(c.action->text().toHtmlEscaped(), c.keys.toHtmlEscaped())))
        << help.toStdString();
    EXPECT_TRUE(
        c.action->toolTip().startsWith(QStringLiteral("%1 (%2)\n").arg(c.action->text(), c.keys)))
        << c.action->toolTip().toStdString();
  }
  // "Num" is what QKeySequence puts before the name of a key that carries the keypad modifier.
  EXPECT_FALSE(help.contains("Num")) << "no keypad duplicates";
}

TEST_F(WindowActions, TheSceneDescribesTheRunForAScreenReader) {
  EXPECT_EQ(frm->SceneBox->accessibleName(), "Table");
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(3);
  Key(Qt::Key_P);
  // The step is counted from one: three ticks bring the cursor to 300, which reads as step 301.
  EXPECT_TRUE(frm->SceneBox->accessibleDescription().startsWith("Table, step 301 of 1000000"))
      << frm->SceneBox->accessibleDescription().toStdString();
  EXPECT_TRUE(frm->SceneBox->accessibleDescription().contains("coverage"));
  EXPECT_EQ(frm->lblReadout->accessibleName(), Seam(*frm).ReadoutText()) << "read whole, not cut";
}

TEST_F(WindowActions, DensityViewWithoutMemoryIsRefusedOnceAndTheTraceStays) {
  Key(Qt::Key_N, Qt::ControlModifier);
  Tick(5);
  Key(Qt::Key_P);
  // Taken while paused, so that any later difference comes from the refused command and not from
  // the run moving on.
  const QImage trace = Seam(*frm).ScenePicture();

  // Refused before anything changes.
  fake->FailDensity = true;
  Key(Qt::Key_V);
  ASSERT_EQ(fake->Errors.size(), 1);
  EXPECT_FALSE(Seam(*frm).ViewOptions().Density);
  EXPECT_FALSE(frm->actDensity->isChecked());
  EXPECT_EQ(Seam(*frm).ScenePicture(), trace);

  // Failing while painting, here after a resize: switched off again, said once.
  fake->FailDensity = false;
  Key(Qt::Key_V);
  ASSERT_TRUE(Seam(*frm).ViewOptions().Density);
  // A different failure from FailDensity: that one refuses the command, while this one lets the
  // view switch on and fails in the scene's next paint, which the resize brings about.
  frm->Scene->SetDensityAllocationFails(true);
  frm->resize(700, 500);
  // The count includes the refusal above, so the failed paint adds the second error. The report
  // and the switching off are waited for separately, as neither need have happened when resize
  // returns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fake->Errors.size() == 2; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Seam(*frm).ViewOptions().Density; }));
  // The allocation still fails here, so a view that kept trying would report again. Events are
  // processed before counting so that a queued report is not missed.
  for (int i = 0; i < 5; ++i) frm->Scene->RenderNow();
  QCoreApplication::processEvents();
  EXPECT_EQ(fake->Errors.size(), 2) << "no report on every paint";
  EXPECT_FALSE(frm->actDensity->isChecked());
  // The picture saved at the start no longer fits, since the window has been resized; a full
  // redraw at the present size is the reference instead.
  EXPECT_EQ(Seam(*frm).ScenePicture(), FullRedraw()) << "the trace is back";

  frm->Scene->SetDensityAllocationFails(false);
  Key(Qt::Key_V);
  EXPECT_TRUE(Seam(*frm).ViewOptions().Density) << "and can be tried again";
  EXPECT_EQ(fake->Errors.size(), 2);
}

}  // namespace
