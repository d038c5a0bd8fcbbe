/*
 * Describes the window's commands as data and keeps their actions in step with the program's
 * state. CommandTable gives, group by group, the texts, keys and handler of each command, together
 * with the address of the field its action is to go into. ShowStates works the other way: it reads
 * the workspace and the exports and sets what is enabled and checked, so it can run only once the
 * actions exist. Neither stores a state of its own, so whatever an action is to show must be
 * readable from the workspace or the exports. WindowHelpNotes supplies the prose of the help.
 */
#include "app/window/WindowActions.h"

#include <QAction>
#include <QKeySequence>
#include <QObject>

#include "app/window/AskCommands.h"
#include "app/window/WindowExports.h"
#include "app/workspace/ViewOptionTable.h"
#include "app/workspace/Workspace.h"
#include "common/Tick.h"

// No action is made here: an entry carries the address of a field of this object, and the field
// stays null until an action is made from the entry. This object must therefore not move between
// the call and the making of the actions. The handlers hold workspace, ask and exports by
// reference, so those three must outlive the actions. ToggleView is copied into each lambda that
// uses it, so these do not depend on window afterwards. The texts are translated during the call
// and keep the language of that moment.
std::vector<std::vector<TCommand>> TWindowActions::CommandTable(TWorkspace& workspace,
                                                                TAskCommands& ask,
                                                                TWindowExports& exports,
                                                                const TWindowHandlers& window) {
  using TCompareMode = TWorkspace::TCompareMode;
  // The lambdas capture w by reference and run long after this function has returned. That works
  // because w is itself a reference: the capture refers to the workspace passed in, not to a local
  // variable. Were w a local copy or a pointer, [&w] would dangle.
  TWorkspace& w = workspace;
  // The fifth value of an entry is true for the checkable commands. A key may belong to one
  // command only: Qt finds a key shared by two enabled actions of a window ambiguous and triggers
  // neither. Some help texts name keys (M, G, F11) by hand and must change with them. Trace has a
  // handler of its own; the other five view options share ToggleView and differ in the member
  // pointer. The page step is worked out when the key is pressed, so it follows the run as it is
  // then. Points count from 0, so the last of 1000 is 999.
  return {
      {{&actNewSimulation,
        QObject::tr("New Simulation"),
        QObject::tr("Computes a new random path and replays it."),
        {QKeySequence(Qt::CTRL | Qt::Key_N)},
        false,
        window.NewSimulation},
       {&actNewRun,
        QObject::tr("New Run..."),
        QObject::tr("Asks for a start point and velocity and replays the run from them, the model, "
                    "length, speed and view kept."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        false,
        [&ask] { ask.AskNewRun(); }},
       {&actPause,
        QObject::tr("Pause"),
        QObject::tr("Pauses the replay, or resumes it."),
        {QKeySequence(Qt::Key_P)},
        true,
        [&w] { w.TogglePause(); }},
       {&actSetSpeed,
        QObject::tr("Set Speed..."),
        QObject::tr("Asks for the points revealed per %1 ms tick, 0 to 1000000.")
            .arg(TickMilliseconds),
        {QKeySequence(Qt::CTRL | Qt::Key_D)},
        false,
        window.SetSpeed},
       // + is Shift and = on many keyboards: = alone doubles the speed too.
       {&actFaster,
        QObject::tr("Faster"),
        QObject::tr("Doubles the speed (from 0, gives 1)."),
        {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
         QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
        false,
        [&w] { w.DoubleSpeed(); }},
       {&actSlower,
        QObject::tr("Slower"),
        QObject::tr("Halves the speed."),
        {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
        false,
        [&w] { w.HalveSpeed(); }}},
      {ViewCommand(ViewOptionRowOf(&TViewOptions::Trace), &actShowTrace, window.ShowTrace),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Density), &actDensity,
                   [toggle = window.ToggleView] { toggle(&TViewOptions::Density); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Plot), &actCoveragePlot,
                   [toggle = window.ToggleView] { toggle(&TViewOptions::Plot); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Square), &actSquareTable,
                   [toggle = window.ToggleView] { toggle(&TViewOptions::Square); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::MarkBall), &actMarkBall,
                   [toggle = window.ToggleView] { toggle(&TViewOptions::MarkBall); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Light), &actLightTheme,
                   [toggle = window.ToggleView] { toggle(&TViewOptions::Light); }),
       {&actSwitchModel,
        QObject::tr("Exact Billiard"),
        QObject::tr(
            "Follows the run with the exact billiard, reflected at the walls themselves, instead "
            "of the stepped path; again for the stepped path. The cursor stays where it is."),
        {QKeySequence(Qt::Key_M)},
        true,
        [&w] { w.SwitchModel(); }},
       {&actCompare,
        QObject::tr("Compare"),
        QObject::tr(
            "Shows the stepped path on the left beside the exact billiard on the right, the same "
            "run moving together; again for the single view of the right one. M does nothing "
            "while it shows."),
        {QKeySequence(Qt::Key_K)},
        true,
        [&w] { w.ToggleCompare(TCompareMode::Models); }},
       {&actComparePrevious,
        QObject::tr("Compare With Previous Run"),
        QObject::tr(
            "Shows the run before this one on the left beside this one on the right, moving "
            "together; a new run moves the right one over. Again for the single view."),
        {QKeySequence(Qt::SHIFT | Qt::Key_K)},
        true,
        [&w] { w.ToggleCompare(TCompareMode::PreviousRun); }}},
      {{&actStepForward,
        QObject::tr("Next Point"),
        QObject::tr("While paused: one point on."),
        {QKeySequence(Qt::Key_Right)},
        false,
        [&w] { w.StepBy(1); }},
       {&actStepBack,
        QObject::tr("Previous Point"),
        QObject::tr("While paused: one point back."),
        {QKeySequence(Qt::Key_Left)},
        false,
        [&w] { w.StepBy(-1); }},
       {&actPageForward,
        QObject::tr("Page Forward"),
        QObject::tr("While paused: 1 % of the run on."),
        {QKeySequence(Qt::Key_PageDown)},
        false,
        [&w] { w.StepBy(w.SharedPageStep()); }},
       {&actPageBack,
        QObject::tr("Page Back"),
        QObject::tr("While paused: 1 % of the run back."),
        {QKeySequence(Qt::Key_PageUp)},
        false,
        [&w] { w.StepBy(-w.SharedPageStep()); }},
       {&actFirstPoint,
        QObject::tr("First Point"),
        QObject::tr("While paused: the start point."),
        {QKeySequence(Qt::Key_Home)},
        false,
        [&w] { w.StepTo(0); }},
       {&actLastPoint,
        QObject::tr("Last Point"),
        QObject::tr("While paused: the last point."),
        {QKeySequence(Qt::Key_End)},
        false,
        [&w] { w.StepTo(w.LastSharedPoint()); }}},
      {{&actSavePicture,
        QObject::tr("Save Picture..."),
        QObject::tr("Saves the table with the readout as a PNG picture."),
        {QKeySequence(Qt::CTRL | Qt::Key_S)},
        false,
        [&exports] { exports.SavePicture(); },
        false},
       {&actExportPath,
        QObject::tr("Export Path..."),
        QObject::tr(
            "Writes the path as CSV (step,x,y) in the background; the window stays usable."),
        {QKeySequence(Qt::CTRL | Qt::Key_E)},
        false,
        [&exports] { exports.ExportPath(); }},
       {&actExportVideo,
        QObject::tr("Export Video..."),
        QObject::tr(
            "Writes the run from its start as a video (MP4, WebM or GIF), at the current speed "
            "or in a length you choose, in the current view at the window's size; in the compare "
            "view, both runs side by side."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
        false,
        [&exports] { exports.ExportVideo(); }}},
      {{&actPreviousRun,
        QObject::tr("Previous Run"),
        QObject::tr("Goes back to the run made before this one, made again where it stood."),
        {QKeySequence(Qt::ALT | Qt::Key_Left)},
        false,
        [&w] { w.GoBack(); }},
       {&actNextRun,
        QObject::tr("Next Run"),
        QObject::tr("Goes forward again to the run made after this one."),
        {QKeySequence(Qt::ALT | Qt::Key_Right)},
        false,
        [&w] { w.GoForward(); }},
       {&actCopyRun,
        QObject::tr("Copy Run"),
        QObject::tr(
            "Copies the command line that repeats this run exactly; add --picture FILE.png to "
            "it for the same picture without a window."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        false,
        [&ask] { ask.CopyRun(); },
        false},
       {&actSaveRun,
        QObject::tr("Save Run..."),
        QObject::tr(
            "Keeps this run in a file (.caromel): its start, velocity, length, model, speed, "
            "view and where the replay stands."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        false,
        [&ask] { ask.SaveRun(); },
        false},
       {&actOpenRun,
        QObject::tr("Open Run..."),
        QObject::tr(
            "Opens a run kept in a file, as it was kept; dropping the file on the window does "
            "the same."),
        {QKeySequence(QKeySequence::Open)},
        false,
        [&ask] { ask.OpenRunFromFile(); }}},
      // Run length and coverage table.
      {{&actRunLength,
        QObject::tr("Run Length..."),
        QObject::tr(
            "Asks for the points in the run (1000000, 1 000 000, 1e6 or 10^6) and makes the run "
            "again from its start at that length; every later run keeps it."),
        {QKeySequence(Qt::CTRL | Qt::Key_L)},
        false,
        [&ask] { ask.AskRunLength(); }},
       {&actCoverageTable,
        QObject::tr("Coverage Table..."),
        QObject::tr(
            "Shows the share of the table each model has visited at each power of ten of the "
            "steps, at the end and at the cursor, for both runs when compared; Copy gives it as "
            "tab-separated text."),
        {QKeySequence(Qt::CTRL | Qt::Key_I)},
        false,
        [&ask] { ask.ShowCoverageTable(); },
        false},
       {&actCoverageMap,
        QObject::tr("Coverage Map"),
        QObject::tr(
            "Shows, in place of the table, how much of it the run from this start and of this "
            "length covers for 64 directions by 64 step lengths, in the stepped model and the "
            "exact billiard, drawn as the cells are made on every core; the current run is "
            "ringed. Hover over a cell for its values; a click runs it. G again, Esc or a new "
            "run returns to the table."),
        {QKeySequence(Qt::Key_G)},
        true,
        [&w] { w.ToggleMap(); }}},
      {{&actFullScreen,
        QObject::tr("Full Screen"),
        QObject::tr("Fills the screen with the window, for a class; F11 again or Esc gives the "
                    "window back."),
        {QKeySequence(Qt::Key_F11)},
        true,
        window.FullScreen,
        false},
       {&actHelp,
        QObject::tr("Help"),
        QObject::tr("Lists every command with its keys."),
        {QKeySequence(QKeySequence::HelpContents)},
        false,
        window.Help,
        false}}};
}

// Sets each state outright instead of flipping it, so it may be called after any change and
// repeated freely. The action fields are used without a null test and must have been made before.
// Qt flips a checkable action by itself when the user triggers it; setChecked puts it back to what
// the workspace says if the command changed nothing. It emits toggled but not triggered, so a
// handler connected to triggered does not run again from here.
void TWindowActions::ShowStates(const TWorkspace& w, const TWindowExports& exports,
                                const std::vector<std::vector<QAction*>>& groups) {
  using TCompareMode = TWorkspace::TCompareMode;
  // Read once, so that stepping, Copy Run and Save Run all judge by the same state of the current
  // run.
  const TReplayState state = w.Current().State();
  // Only the view options need the groups; the other actions are reached through their fields.
  ShowViewInActions(w.View(), groups);
  // Follows the model of the current run, also while the line below disables the action.
  actSwitchModel->setChecked(w.Current().Model() == TPathModel::Exact);
  // Comparing the models, the sides are the two models already.
  actSwitchModel->setEnabled(w.Compare() != TCompareMode::Models);
  // Compare() has one value at a time, so at most one of these two is checked: going from one
  // comparison straight to the other moves the mark, and the single view clears both.
  actCompare->setChecked(w.Compare() == TCompareMode::Models);
  actComparePrevious->setChecked(w.Compare() == TCompareMode::PreviousRun);
  // The sides pause and step as one: stepping waits until none runs.
  actPause->setEnabled(w.AnyTicking() || w.AnyPaused());
  // One side still ticking is enough to count as running. With one side ticking and the other
  // paused, Pause is enabled and unchecked; with none ticking and one paused, enabled and checked;
  // with neither, disabled and unchecked.
  actPause->setChecked(!w.AnyTicking() && w.AnyPaused());
  // AnyPaused is not asked: a run that stands still without being paused can be stepped too. Only
  // a ticking side or the lack of a run rules stepping out.
  const bool stepping = !w.AnyTicking() && state != TReplayState::NoRun;
  // A new step command must join this list, or it would stay enabled while the replay runs.
  for (QAction* step :
       {actStepForward, actStepBack, actPageForward, actPageBack, actFirstPoint, actLastPoint}) {
    step->setEnabled(stepping);
  }
  // The exports write the whole path: they wait until it is made.
  const bool made = !w.AnyMaking();
  // Writing is asked for each kind, so a video under way leaves Export Path enabled and the other
  // way round, while a path still being made holds back both. Save Picture waits for neither, as
  // it takes only what the screen shows.
  actExportVideo->setEnabled(!exports.Writing(TWindowExports::TKind::Video) && made);
  actExportPath->setEnabled(!exports.Writing(TWindowExports::TKind::Path) && made);
  // Going back and forward depends on the history alone, so both stay possible while a replay
  // ticks or its path is still being made.
  actPreviousRun->setEnabled(w.History().CanGoBack());
  actNextRun->setEnabled(w.History().CanGoForward());
  // Copy Run and Save Run need a run to describe, but unlike the exports they do not wait for its
  // path: they keep the values the run is made from, not its points.
  actCopyRun->setEnabled(state != TReplayState::NoRun);
  actSaveRun->setEnabled(state != TReplayState::NoRun);
  // Read back from the workspace because the map also closes without this command, on Esc or a new
  // run.
  actCoverageMap->setChecked(w.MapShown());
}

QString WindowHelpNotes() {
  return QObject::tr(
             "<p>The grey readout at the top left shows the step reached of the run, the speed "
             "(points per %1 ms tick), the run's seed for a drawn run, or its start and velocity "
             "for a run you chose (Copy Run gives the command line that repeats either), the slope "
             "VY/VX the run started with, its step length (the length of the velocity: how far "
             "the ball moves each step), the model, the share of the table visited on a 256 x 256 "
             "grid, and whether the replay is paused. Every percentage is rounded to the nearest "
             "tenth; \"&lt; 0.1\" and \"&gt; 99.9\" mean a share short of none or of all.</p>"
             "<p>What the step length does: the stepped model turns a component back when the "
             "next step would land within 0.01 of a wall, so where the ball turns depends on the "
             "step length. A closed orbit (a rational slope such as 1/2) is smeared and precesses "
             "at some step lengths and not at others: from 0.1,0.2 with slope 1/2, step length "
             "0.00447214 fills the table by 10^8 steps, while 0.00707107 stays at 2.3 %. The "
             "exact billiard does not depend on it. Run Length (Ctrl+L) and the Coverage Table "
             "(Ctrl+I) compare a run at 10^6, 10^7 and 10^8 steps.</p>"
             "<p>A long run starts at once: its path is made while it plays, the replay shows "
             "only points already made, and the panel says how far the making has come. The "
             "exports wait until the whole path is made.</p>"
             "<p>Aim a run with the mouse: press on the table where the ball should start and "
             "drag the way it should go; the first bounces are previewed and the readout shows the "
             "slope. Shift snaps the slope to the nearest fraction p/q (p and q up to 12), Esc "
             "cancels. A click without a drag leaves the run as it is and shows the table point "
             "under it in the readout; Ctrl+click moves only the start, the velocity kept.</p>"
             "<p>Right-click the window for a menu of every command.</p>")
      .arg(TickMilliseconds);
}
