/*
 * Builds the main window and turns its commands into changes of the replay or the view flags, each
 * followed by Refresh. Refresh carries that state to the scene, labels, actions and timer, and
 * less often during a replay to the plot and readout. FRunCount must rise whenever the path is
 * replaced: the scene and the thread computing the other model's coverage curve compare it with
 * the run they last served. Commands that may run out of memory reserve or try first and leave the
 * old state standing on failure.
 */
#include "app/mainWin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <new>

#include <xcb/xproto.h>

#include "app/CaromelApplication.h"
#include "app/CoveragePlot.h"
#include "app/Exports.h"
#include "app/SceneLayout.h"
#include "app/VideoExport.h"
#include "common/TessaryCommon.h"
#include "controls/GlimmButton2.h"
#include "export/VideoWriter.h"
#include "render/SceneView.h"
#include "sim/PathIntegrator.h"

namespace {

constexpr int KButtonTop = 12;
constexpr int KButtonWidth = 128;
constexpr int KButtonHeight = 48;
constexpr int KLabelTop = 16;
// The label is anchored to the panel's top and right edges: its right edge keeps the
// distance it has at the designed size (left 520, 251 wide in the designed font).
constexpr int KLabelRightMargin = TmainFrm::KClientWidth - 520 - 251;
constexpr int KWindowFontPixels = 11;
constexpr int KLabelFontPixels = 27;

// All buttons share top and size, so they form one row. Being 128 wide with lefts at 18, 152 and
// 286, they stand 6 pixels apart.
TGlimmButton2* MakeButton(QWidget* parent, const QString& caption, int left, int indent) {
  auto* button = new TGlimmButton2(parent);
  button->setGeometry(left, KButtonTop, KButtonWidth, KButtonHeight);
  button->setFont(TGlimmButton2::FontWithCellHeight(QFont(UiFontFamily())));
  button->SetCaption(caption);
  button->SetIndentSize(indent);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The palette colour alone is not enough: a child widget paints its own background only with
// auto-fill on.
void MakeBlack(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, Qt::black);
  widget->setPalette(pal);
}

}  // namespace

TmainFrm::TmainFrm(std::unique_ptr<TWindowServices> services, QWidget* parent)
    : QWidget(parent), FServices(std::move(services)) {
  // A caller that passes no services gets the desktop ones, so the rest of the class uses
  // FServices without a null check.
  if (!FServices) FServices = std::make_unique<TDesktopServices>();
  setWindowTitle(QStringLiteral("Caromel"));
  setWindowIcon(QIcon(QStringLiteral(":/caromel/caromel.png")));
  MakeBlack(this);
  QFont windowFont(UiFontFamily());
  windowFont.setPixelSize(KWindowFontPixels);
  setFont(windowFont);
  // The widgets have to exist before a resize event or a Refresh arrives, since LayOut and Refresh
  // use them unchecked.
  CreateComponents();
  resize(KClientWidth, KClientHeight);
  setMinimumSize(KMinOuterWidth, KMinOuterHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  FormCreate();
  // Frame changes come as native events, which a filter on the application gets to see; the
  // destructor takes it out again.
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TmainFrm::~TmainFrm() {
  // The curve's thread captures this window and posts its result to it, so it must have ended
  // before any member goes.
  StopOtherCurve();
  QCoreApplication::instance()->removeNativeEventFilter(this);
  // A video not yet written is abandoned, before the services its worker came from go.
  delete FVideoExport;
  FVideoProgress.reset();
}

void TmainFrm::CreateComponents() {
  CreateScene();

  GLTimer = new QTimer(this);
  GLTimer->setInterval(KFrameInterval);
  GLTimer->setTimerType(Qt::PreciseTimer);
  GLTimer->setProperty(KCommandNameProperty, tr("Replay"));
  connect(GLTimer, &QTimer::timeout, this, [this] { GLTimerTimer(GLTimer); });

  CmdPanel = new QWidget(this);
  CmdPanel->setObjectName(QStringLiteral("CmdPanel"));
  MakeBlack(CmdPanel);

  lblSimComplete = new QLabel(QStringLiteral("Simulation complete."), CmdPanel);
  QFont labelFont(UiFontFamily());
  labelFont.setPixelSize(KLabelFontPixels);
  lblSimComplete->setFont(labelFont);
  QPalette labelPalette = lblSimComplete->palette();
  labelPalette.setColor(QPalette::WindowText, Qt::white);
  labelPalette.setColor(QPalette::Window, Qt::black);
  lblSimComplete->setPalette(labelPalette);
  lblSimComplete->setAutoFillBackground(true);
  lblSimComplete->adjustSize();
  lblSimComplete->hide();

  btnShowTrace = MakeButton(CmdPanel, QStringLiteral("Show Trace"), 152, 0);
  btnSetSpeed = MakeButton(CmdPanel, QStringLiteral("Set Speed..."), 286, 0);
  btnRun = MakeButton(CmdPanel, QStringLiteral("New Simulation"), 18, 16);
  // Tab goes from Show Trace to Set Speed and then to New Simulation, although the last is the
  // leftmost button.
  QWidget::setTabOrder(btnShowTrace, btnSetSpeed);
  QWidget::setTabOrder(btnSetSpeed, btnRun);

  // The readout: grey text at the top left, one fixed height so that a new text repaints
  // only itself.
  lblReadout = new QLabel(this);
  lblReadout->setFont(SceneLayout::ReadoutFont());
  QPalette readoutPalette = lblReadout->palette();
  readoutPalette.setColor(QPalette::WindowText, SceneLayout::ReadoutColour);
  readoutPalette.setColor(QPalette::Window, Qt::black);
  lblReadout->setPalette(readoutPalette);
  lblReadout->setAutoFillBackground(true);
  lblReadout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblReadout->setTextFormat(Qt::PlainText);

  // The actions come before the bindings, which read their text, state and tooltip at once.
  CreateActions();
  BindButton(btnRun, actNewSimulation);
  BindButton(btnShowTrace, actShowTrace);
  BindButton(btnSetSpeed, actSetSpeed);
}

void TmainFrm::CreateScene() {
  Scene = new TSceneView;
  // Clicks, hover and keys belong to the widgets: the scene only shows.
  Scene->setFlag(Qt::WindowTransparentForInput);
  Scene->setFlag(Qt::WindowDoesNotAcceptFocus);
  // The container takes ownership of the scene window, which was made without a parent.
  SceneBox = QWidget::createWindowContainer(Scene, this);
  SceneBox->setFocusPolicy(Qt::NoFocus);
  SceneBox->setAttribute(Qt::WA_TransparentForMouseEvents);
  SceneBox->setAccessibleName(tr("Table"));
  // Queued, so that DensityFailed, which refreshes the scene and opens a message box, runs from
  // the event loop and not in the middle of the scene's own work.
  connect(Scene, &TSceneView::DensityOutOfMemory, this, &TmainFrm::DensityFailed,
          Qt::QueuedConnection);
}

void TmainFrm::CreateActions() {
  // text, description, shortcuts (the first is the one menus show), checkable, handler
  const auto make = [this](const QString& text, const QString& description,
                           const QList<QKeySequence>& keys, auto handler) {
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setStatusTip(description);
    QStringList keyTexts;
    for (const QKeySequence& key : keys) keyTexts << key.toString(QKeySequence::NativeText);
    // With keys the tooltip has two lines, such as "Pause (P)" above the description; without keys
    // it is the text alone.
    action->setToolTip(keys.isEmpty()
                           ? text
                           : QStringLiteral("%1 (%2)\n%3")
                                 .arg(text, keyTexts.join(QStringLiteral(", ")), description));
    action->setProperty(KCommandNameProperty, text);
    // Handlers hang on triggered, which setChecked does not emit. RefreshActions can therefore set
    // the check marks without running the commands again.
    connect(action, &QAction::triggered, this, handler);
    // The window holds the action itself, so its shortcuts work without a menu being open.
    addAction(action);
    return action;
  };
  const auto checkable = [](QAction* action) {
    action->setCheckable(true);
    return action;
  };

  actNewSimulation = make(tr("New Simulation"), tr("Computes a new random path and replays it."),
                          {QKeySequence(Qt::CTRL | Qt::Key_N)}, [this] { btnRunClick(btnRun); });
  actPause = checkable(make(tr("Pause"), tr("Pauses the replay, or resumes it."),
                            {QKeySequence(Qt::Key_P)}, [this] { TogglePause(); }));
  actSetSpeed =
      make(tr("Set Speed..."), tr("Asks for the points revealed per 30 ms tick, 0 to 1000000."),
           {QKeySequence(Qt::CTRL | Qt::Key_D)}, [this] { btnSetSpeedClick(btnSetSpeed); });
  // + is Shift and = on many keyboards: = alone doubles the speed too.
  actFaster = make(tr("Faster"), tr("Doubles the speed (from 0, gives 1)."),
                   {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
                    QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
                   [this] { DoubleSpeed(); });
  actSlower = make(tr("Slower"), tr("Halves the speed."),
                   {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
                   [this] { HalveSpeed(); });
  actShowTrace = checkable(make(tr("Show Trace"),
                                tr("Shows the growing trace of every point, or the moving point "
                                   "alone."),
                                {QKeySequence(Qt::CTRL | Qt::Key_T)},
                                [this] { btnShowTraceClick(btnShowTrace); }));
  actDensity = checkable(make(tr("Density View"),
                              tr("Shows how often the ball visited each pixel instead of the "
                                 "white trace."),
                              {QKeySequence(Qt::Key_V)}, [this] { ToggleDensity(); }));
  actCoveragePlot = checkable(make(tr("Coverage Plot"),
                                   tr("Shows how the share of the table visited grows with the "
                                      "steps, for both models, over the table's top right."),
                                   {QKeySequence(Qt::Key_C)}, [this] { TogglePlot(); }));
  actSwitchModel = checkable(
      make(tr("Exact Billiard"),
           tr("Follows the run with the exact billiard, reflected at the walls themselves, instead "
              "of the stepped path; again for the stepped path. The cursor stays where it is."),
           {QKeySequence(Qt::Key_M)}, [this] { SwitchModel(); }));
  actStepForward = make(tr("Next Point"), tr("While paused: one point on."),
                        {QKeySequence(Qt::Key_Right)}, [this] { StepBy(1); });
  actStepBack = make(tr("Previous Point"), tr("While paused: one point back."),
                     {QKeySequence(Qt::Key_Left)}, [this] { StepBy(-1); });
  actPageForward = make(tr("Page Forward"), tr("While paused: 1 % of the run on."),
                        {QKeySequence(Qt::Key_PageDown)}, [this] { StepBy(FReplay.PageStep()); });
  actPageBack = make(tr("Page Back"), tr("While paused: 1 % of the run back."),
                     {QKeySequence(Qt::Key_PageUp)}, [this] { StepBy(-FReplay.PageStep()); });
  actFirstPoint = make(tr("First Point"), tr("While paused: the start point."),
                       {QKeySequence(Qt::Key_Home)}, [this] { StepTo(0); });
  actLastPoint =
      make(tr("Last Point"), tr("While paused: the last point."), {QKeySequence(Qt::Key_End)},
           [this] { StepTo(static_cast<std::int64_t>(FReplay.Path().size())); });
  actSavePicture =
      make(tr("Save Picture..."), tr("Saves the table with the readout as a PNG picture."),
           {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { SaveScenePicture(); });
  actExportPath = make(tr("Export Path..."), tr("Writes the path as CSV: step,x,y."),
                       {QKeySequence(Qt::CTRL | Qt::Key_E)}, [this] { ExportPathCsv(); });
  actExportVideo =
      make(tr("Export Video..."),
           tr("Writes the run from its start as a video (MP4, WebM or GIF), at the "
              "current speed and view and the window's size."),
           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}, [this] { ExportVideo(); });
  actHelp = make(tr("Help"), tr("Lists every command with its keys."),
                 {QKeySequence(QKeySequence::HelpContents)}, [this] { ShowHelp(); });

  // The groups and their order serve both the context menu and the help table; an action left out
  // here appears in neither.
  FCommandGroups = {
      {actNewSimulation, actPause, actSetSpeed, actFaster, actSlower},
      {actShowTrace, actDensity, actCoveragePlot, actSwitchModel},
      {actStepForward, actStepBack, actPageForward, actPageBack, actFirstPoint, actLastPoint},
      {actSavePicture, actExportPath, actExportVideo},
      {actHelp}};
  FContextMenu = new QMenu(this);
  for (const auto& group : FCommandGroups) {
    // The menu is empty for the first group, so separators fall only between groups: five groups
    // give four.
    if (!FContextMenu->isEmpty()) FContextMenu->addSeparator();
    FContextMenu->addActions(QList<QAction*>(group.begin(), group.end()));
  }
}

// Ties a button to an action so that the action stays the one holder of state: a click triggers
// it, and each change of it is copied back to the button.
void TmainFrm::BindButton(TGlimmButton2* button, QAction* action) {
  button->setProperty(KCommandNameProperty, action->text());
  button->SetCheckable(action->isCheckable());
  button->SetOnClick([action](QObject*) { action->trigger(); });
  const auto follow = [button, action] {
    button->SetEnabled(action->isEnabled());
    if (action->isCheckable()) button->SetDown(action->isChecked());
    button->setToolTip(action->toolTip());
  };
  // The button is the connection's context, so the connection ends with the button.
  connect(action, &QAction::changed, button, follow);
  // No change signal is due yet, so the first copy is made by hand.
  follow();
}

void TmainFrm::LayOut() {
  // The readout holds the strip above the scene; the scene fills what lies between it and
  // the panel. Where the table is tall enough to reach the strip or the panel, those cover it.
  // The readout takes the strip's whole width; a text too long for it is cut with an ellipsis.
  lblReadout->setGeometry(SceneLayout::ReadoutRect(width()));
  // Cut anew from the full text, not from what the label holds: that may already be shortened, and
  // a wider window has to show more of it.
  lblReadout->setText(
      lblReadout->fontMetrics().elidedText(FReadoutShown, Qt::ElideRight, lblReadout->width()));
  SceneBox->setGeometry(SceneLayout::SceneRect(size()));
  CmdPanel->setGeometry(0, height() - KPanelHeight, width(), KPanelHeight);
  // At the designed client width, with the label 251 wide, this gives a left edge of 520: the
  // margin is the width less 771, and 771 - 251 = 520.
  lblSimComplete->move(width() - KLabelRightMargin - lblSimComplete->width(), KLabelTop);
}

// Includes the window manager's frame, which size() leaves out.
QSize TmainFrm::OuterSize() const {
  return frameGeometry().size();
}

void TmainFrm::FormCreate() {
  FReplay.SetSpeed(static_cast<std::int32_t>(DefaultSpeed));
  // From here on, resize and frame events may go through to FormResize.
  FCreated = true;
  Refresh();
}

void TmainFrm::FormResize(QObject* /*sender*/) {
  const QSize outer = OuterSize();
  // The view follows the outer size, so a change of the frame alone calls for this too;
  // FollowFrame sees to that.
  Scene->SetView(outer.width(), outer.height(), KPanelHeight);
  Refresh();  // the replay stands still or moves on with the next tick: the picture follows
}

// Moves the replay on first and draws after, so the frame shows the position just reached. The
// Tick cause lets Refresh skip the plot and readout on some frames.
void TmainFrm::GLTimerTimer(QObject* /*sender*/) {
  FReplay.Tick();
  Refresh(TRefreshCause::Tick);
}

void TmainFrm::Refresh(TRefreshCause cause) {
  // The path goes over as pointer and length, once per run count. Code that replaces the path must
  // raise FRunCount before it calls Refresh, or the scene keeps the old pointer.
  if (FSceneRun != FRunCount) {
    Scene->SetPath(FReplay.Path().data(), static_cast<std::int32_t>(FReplay.Path().size()));
    FSceneRun = FRunCount;
  }
  Scene->SetDensity(FView.Density);
  const TShownPoints shown = ShownPoints(FReplay, FView);
  Scene->SetShown(shown.First, shown.Last);
  lblSimComplete->setVisible(FReplay.State() == TReplayState::Complete);
  RefreshActions();
  // The timer runs exactly while the replay moves on.
  if (!FReplay.Ticking()) {
    GLTimer->stop();
  } else if (!GLTimer->isActive()) {
    // Starting a timer that already runs would begin its interval afresh, and a burst of commands
    // would hold back the next tick.
    GLTimer->start();
  }
  // A few updates a second keep the readout's repaint out of the frame time. Commands and the
  // final step show at once.
  if (cause == TRefreshCause::Tick && ++FFramesSinceReadout < ReadoutEveryTicks &&
      FReplay.Ticking()) {
    // The scene, actions and timer are already up to date here; only the plot and readout wait.
    // The counter rises on ticks alone, as the cause is tested before it, and RefreshReadout sets
    // it back to zero.
    return;
  }
  RefreshPlot();
  RefreshReadout();
}

void TmainFrm::TogglePlot() {
  FView.Plot = !FView.Plot;
  Refresh();
}

// Runs from Refresh and again when the other model's curve arrives, so the plot can first appear
// with one curve and gain the second later.
void TmainFrm::RefreshPlot() {
  const TTablePicture::TCanvas canvas = Scene->Canvas();
  const CoveragePlot::TPlace place =
      CoveragePlot::PlaceOn(canvas.Width, canvas.Height, canvas.View, canvas.Ratio);
  // An empty overlay takes the plot off the scene. Leaving here before any run also keeps
  // StartOtherCurve from asking an empty path for its first point.
  if (!FView.Plot || FReplay.State() == TReplayState::NoRun || place.Empty()) {
    Scene->SetOverlay({}, {});
    return;
  }
  // The other curve is computed only once a plot is really to be drawn, so runs watched without
  // the plot cost no extra thread.
  StartOtherCurve();
  Scene->SetOverlay(CoveragePlot::DrawReplay(place.Size, canvas.Ratio, FReplay,
                                             FOtherReady ? &FOtherCurve : nullptr),
                    place.TopLeft);
}

// Computes the coverage curve of the model not being replayed, from the same start point and
// velocity and over the same number of points. One thread at most is at work, and one curve is
// made per run count, however often the plot is redrawn.
void TmainFrm::StartOtherCurve() {
  if (FOtherRun == FRunCount) return;  // made, or on its way
  // The former thread must be joined before FOtherThread is assigned again: assigning over a
  // joinable std::thread ends the program.
  StopOtherCurve();
  FOtherRun = FRunCount;
  FOtherReady = false;
  FOtherCurve.clear();
  // Each thread gets a stop flag of its own, shared with this object, so a flag set for an old
  // thread cannot stop a new one.
  FOtherStop = std::make_shared<std::atomic<bool>>(false);
  // All the thread needs is read here, on the window's thread; the thread itself does not touch
  // FReplay, which may change while it works.
  const TPathModel model = OtherModel(FReplay.Model());
  const TVector2 start = FReplay.Path().front();
  const TVector2 velocity = FReplay.StartVelocity();
  const auto count = static_cast<std::int32_t>(FReplay.Path().size());
  const std::uint64_t run = FRunCount;
  FOtherThread = std::thread([this, model, start, velocity, count, run, stop = FOtherStop] {
    std::vector<TCoverageSample> curve =
        ModelCoverageCurve(model, start, velocity, count, stop.get());
    // A stopped computation may have left only part of a curve, so nothing is delivered.
    if (stop->load()) return;
    // The result is handed over through the event loop, so FOtherCurve and FOtherReady are touched
    // on the window's thread alone and need no lock.
    QMetaObject::invokeMethod(
        this,
        [this, run, curve = std::move(curve)]() mutable {
          if (run != FOtherRun) return;  // a newer run asked for its own since
          FOtherCurve = std::move(curve);
          FOtherReady = true;
          RefreshPlot();
        },
        Qt::QueuedConnection);
  });
}

// The flag is set before the join, which would otherwise wait for the whole curve. With no thread
// started, or one already joined, this does nothing more, so it may be called at any time.
void TmainFrm::StopOtherCurve() {
  if (FOtherStop) FOtherStop->store(true);
  if (FOtherThread.joinable()) FOtherThread.join();
}

// Sets marks and availability from the actual state. A checkable action flips its own mark before
// its handler runs, so this also puts the mark right after a command that failed or changed
// nothing.
void TmainFrm::RefreshActions() {
  const TReplayState state = FReplay.State();
  actShowTrace->setChecked(FView.Trace);
  actDensity->setChecked(FView.Density);
  actSwitchModel->setChecked(FReplay.Model() == TPathModel::Exact);
  actCoveragePlot->setChecked(FView.Plot);
  actPause->setEnabled(state == TReplayState::Running || state == TReplayState::Paused);
  actPause->setChecked(state == TReplayState::Paused);
  // A completed replay stands still just as a paused one does, so the step commands are open in
  // both states.
  const bool stepping = state == TReplayState::Paused || state == TReplayState::Complete;
  for (QAction* step :
       {actStepForward, actStepBack, actPageForward, actPageBack, actFirstPoint, actLastPoint}) {
    step->setEnabled(stepping);
  }
  // Follows the pointer, so code that sets or clears FVideoExport has to call Refresh afterwards.
  actExportVideo->setEnabled(FVideoExport == nullptr);
}

void TmainFrm::RefreshReadout() {
  FFramesSinceReadout = 0;
  const QString text = ReadoutText();
  // An unchanged text costs neither a repaint nor a new accessible name.
  if (FReadoutShown == text) return;
  // Keeps the uncut text, which LayOut shortens again for a new width and ScenePicture draws from.
  FReadoutShown = text;
  lblReadout->setText(
      lblReadout->fontMetrics().elidedText(text, Qt::ElideRight, lblReadout->width()));
  // A screen reader reads the whole text, however narrow the window.
  lblReadout->setAccessibleName(text);
  if (FReplay.State() == TReplayState::NoRun) {
    SceneBox->setAccessibleDescription(tr("Empty table, no run yet"));
  } else {
    // Whole tenths of a percent, cut and not rounded. With 28000 of the 65536 cells of a 256 x 256
    // grid visited, 28000 * 1000 / 65536 gives 427, shown as 42.7.
    const std::int64_t coveredPermille =
        std::int64_t{FReplay.CellsVisited()} * 1000 / TCoverage::Cells;
    SceneBox->setAccessibleDescription(tr("Table, step %1 of %2, coverage %3.%4 %")
                                           .arg(FReplay.PointsShown())
                                           .arg(FReplay.Path().size())
                                           .arg(coveredPermille / 10)
                                           .arg(coveredPermille % 10));
  }
}

// Memory is reserved before anything else is touched, so a failure leaves the current run, its
// path and its cursor as they were.
void TmainFrm::btnRunClick(QObject* /*sender*/) {
  try {
    FServices->ReservePath(FReplay);
  } catch (const std::bad_alloc&) {
    FServices->ReportError(this, tr("There is not enough memory for a new simulation.\n"
                                    "The current one is kept."));
    return;
  }
  IntegratePath();
}

void TmainFrm::IntegratePath() {
  // Read before NewRun draws any number: the draws move the generator on, and the seed kept with
  // the run has to be the state it began from.
  const std::uint32_t seed = UniformRandomState();
  FReplay.NewRun(
      seed, [] { return UniformRandom(); }, FNextRunChoice);
  // A choice set from outside holds for one run; the next one goes without it.
  FNextRunChoice = {};
  // Raised before Refresh, which otherwise would leave the scene with the former path.
  ++FRunCount;
  Refresh();
}

void TmainFrm::btnShowTraceClick(QObject* /*sender*/) {
  FView.Trace = !FView.Trace;
  Refresh();  // a running replay would pick it up with the next frame; show it now anyway
}

void TmainFrm::btnSetSpeedClick(QObject* /*sender*/) {
  QString text = QString::number(FReplay.Speed());
  FServices->QuerySpeed(this, text);  // after Cancel, text still holds the current speed
  std::int32_t value = 0;
  // Cancel needs no branch of its own: the current speed is parsed and set once more. Text that
  // does not convert to a 32-bit integer leaves the speed alone and beeps.
  if (TryTextToInt32(text.toStdString(), value)) {
    FReplay.SetSpeed(value);
    Refresh();
  } else {
    FServices->Beep();
  }
}

void TmainFrm::SetSpeed(std::int32_t speed) {
  FReplay.SetSpeed(speed);
  Refresh();
}

void TmainFrm::TogglePause() {
  FReplay.TogglePause();
  Refresh();
}

// Counts from the cursor's present position; whether the target can be reached is left to the
// replay's own StepTo.
void TmainFrm::StepBy(std::int64_t delta) {
  StepTo(FReplay.Cursor().Pos() + delta);
}

void TmainFrm::StepTo(std::int64_t index) {
  const std::int64_t from = FReplay.Cursor().Pos();
  // When the replay reports no step there is nothing new to draw, and the refresh is spared.
  if (!FReplay.StepTo(index)) return;
  // The density view steps back by taking the points passed over out of its counts, or by
  // counting the rest afresh: for a long run that can take a noticeable moment. The busy
  // cursor goes up first and the picture is made once it shows.
  const bool slow = FView.Density && from - FReplay.Cursor().Pos() >= KBusyStepBack;
  // The distance is the old position less the new one, so a step forward comes out negative and
  // takes this quick way, as does any step with the density view off.
  if (!slow) {
    Refresh();
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  // A zero timer returns to the event loop first, which gives the busy cursor its chance to appear
  // before the long work blocks it.
  QTimer::singleShot(0, this, [this] {
    Refresh();
    // The picture is brought up to date here, before the cursor is restored, so that the busy
    // cursor covers the work.
    Scene->UpdatePicture();
    QGuiApplication::restoreOverrideCursor();
  });
}

void TmainFrm::SwitchModel() {
  try {
    FReplay.SwitchModel();
  } catch (const std::bad_alloc&) {
    FServices->ReportError(this, tr("There is not enough memory to follow the run with the "
                                    "other model.\nThe current path is kept."));
    // The action has already flipped its mark; the refresh sets it back to the model still in use.
    Refresh();
    return;
  }
  // The new count also outdates the second coverage curve: the other model is now the one just
  // left, so StartOtherCurve has to compute afresh.
  ++FRunCount;  // the scene is handed the new path
  Refresh();
}

void TmainFrm::ToggleDensity() {
  // Memory is reserved only on the way in. The flag flips after that has succeeded, so a failure
  // leaves the trace view in place.
  if (!FView.Density) {
    try {
      FServices->ReserveDensity(*Scene);
    } catch (const std::bad_alloc&) {
      Refresh();  // the action has checked itself: put it back
      FServices->ReportError(this, tr("There is not enough memory for the density view.\n"
                                      "The trace is kept."));
      return;
    }
  }
  FView.Density = !FView.Density;
  Refresh();
}

void TmainFrm::DensityFailed() {
  // The signal is queued and may arrive after the view was switched off, or more than once for one
  // failure; the user is then told nothing further.
  if (!FView.Density) return;
  FView.Density = false;
  // Done before the report, so the trace is already back while the message box waits for an
  // answer.
  Refresh();
  FServices->ReportError(this, tr("There is not enough memory for the density view at this "
                                  "size.\nThe trace is shown instead."));
}

void TmainFrm::DoubleSpeed() {
  FReplay.DoubleSpeed();
  Refresh();
}

void TmainFrm::HalveSpeed() {
  FReplay.HalveSpeed();
  Refresh();
}

QString TmainFrm::ReadoutText() const {
  return QString::fromStdString(FReplay.ReadoutText());
}

void TmainFrm::ShowHelp() {
  FServices->ShowHelp(this, tr("Help"), HelpText());
}

// Builds the table from the actions themselves, so a new command or changed key shows up in the
// help with no edit here.
QString TmainFrm::HelpText() const {
  QString rows;
  for (const auto& group : FCommandGroups) {
    for (const QAction* action : group) {
      QStringList keys;
      // Lists every shortcut, not just the first one that menus show. Keys, names and descriptions
      // are escaped, as they go into HTML where a plain < or & would be read as markup.
      for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::NativeText).toHtmlEscaped();
      // The three texts go in with a single arg call, so a marker such as %2 inside one of them
      // would not be filled by the next.
      rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                  .arg(action->text().toHtmlEscaped(), keys.join(QStringLiteral(", ")),
                       action->statusTip().toHtmlEscaped());
    }
  }
  return tr("<p>Caromel replays one ball on a frictionless square table.</p>"
            "<table cellspacing=\"4\">%1</table>"
            "<p>The grey readout at the top left shows the step reached of the run, the speed "
            "(points per 30 ms tick), the run's seed (start Caromel with --seed and that number "
            "to repeat the run), the slope VY/VX the run started with, the share of the table "
            "visited on a 256 x 256 grid, and whether the replay is paused.</p>"
            "<p>Right-click the window for a menu of every command.</p>")
      .arg(rows);
}

void TmainFrm::SaveScenePicture() {
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Save Picture"), QStringLiteral("caromel.png"), tr("PNG images (*.png)"));
  if (fileName.isEmpty()) return;
  // An empty result means the file was written; anything else is the reason shown to the user. The
  // path export works the same way.
  const QString problem = WriteScenePicture(fileName);
  if (!problem.isEmpty())
    FServices->ReportError(this, tr("The picture was not saved.\n%1").arg(problem));
}

void TmainFrm::ExportPathCsv() {
  // Tested before the dialog, so nobody picks a file name in vain.
  if (FReplay.Path().empty()) {
    FServices->ReportError(this,
                           tr("There is no path to export yet: run \"New Simulation\" first."));
    return;
  }
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Export Path"), QStringLiteral("caromel-path.csv"), tr("CSV files (*.csv)"));
  if (fileName.isEmpty()) return;
  const QString problem = WritePathCsv(fileName);
  if (!problem.isEmpty())
    FServices->ReportError(this, tr("The path was not exported.\n%1").arg(problem));
}

void TmainFrm::ExportVideo() {
  // RefreshActions disables the command while a video is being written; this test keeps the rule
  // of one export at a time for direct calls as well.
  if (FVideoExport) return;
  if (FReplay.State() == TReplayState::NoRun) {
    FServices->ReportError(this,
                           tr("There is no run to export yet: run \"New Simulation\" first."));
    return;
  }
  if (FReplay.Speed() == 0) {
    FServices->ReportError(this, tr("At speed 0 the replay never moves on, so the video would "
                                    "never end.\nSet a speed first."));
    return;
  }
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Export Video"), QStringLiteral("caromel.mp4"),
      tr("MP4 videos (*.mp4);;WebM videos (*.webm);;GIF animations (*.gif)"));
  if (fileName.isEmpty()) return;
  // The name's ending decides the format, so a name without a known one is turned away before an
  // export is created.
  if (!TVideoWriter::FormatOfFileName(fileName)) {
    FServices->ReportError(this, tr("The video was not written.\n%1 does not name a video: the "
                                    "name must end in .mp4, .webm or .gif.")
                                     .arg(fileName));
    return;
  }
  FVideoExport = new TVideoExport(*FServices, FReplay.FromStart(), FView, size(),
                                  devicePixelRatioF(), fileName, this);
  FVideoProgress = FServices->ShowProgress(
      this, tr("Export Video"), tr("Writing %1").arg(QFileInfo(fileName).fileName()),
      FVideoExport->FrameCount(), [this] { CancelVideoExport(); });
  connect(FVideoExport, &TVideoExport::Progress, this, [this](qint64 done) {
    // Cancelling removes the progress display at once, while the worker may still report a frame
    // it had under way.
    if (FVideoProgress) FVideoProgress->SetDone(done);
  });
  connect(FVideoExport, &TVideoExport::Finished, this, &TmainFrm::VideoExportFinished);
  // Disables the export command now that FVideoExport is set.
  Refresh();
}

void TmainFrm::CancelVideoExport() {
  // The worker stops at its next frame and says so; until then no other video starts.
  FVideoExport->Cancel();
  FVideoProgress.reset();
}

void TmainFrm::VideoExportFinished(const TVideoResult& result) {
  // This runs from the export's own signal, so the object may not be deleted until control is back
  // in the event loop.
  FVideoExport->deleteLater();
  // Cleared before Refresh, which enables the export command again by this pointer.
  FVideoExport = nullptr;
  FVideoProgress.reset();
  Refresh();
  // A cancelled export is no failure and is not reported. The report comes last because the box
  // runs an event loop, in which commands must find the window in its settled state.
  if (!result.Cancelled && !result.Problem.isEmpty())
    FServices->ReportError(this, tr("The video was not written.\n%1").arg(result.Problem));
}

// Uses the readout text last shown, in full. During a replay it can trail the scene by a few
// ticks, as it does in the window.
QImage TmainFrm::ScenePicture() {
  return SceneLayout::ComposePicture(size(), devicePixelRatioF(), Scene->Picture(), FReadoutShown);
}

QString TmainFrm::WriteScenePicture(const QString& fileName) {
  return WritePngFile(ScenePicture(), fileName);
}

QString TmainFrm::WritePathCsv(const QString& fileName) {
  return WritePathCsvFile(FReplay.Path(), fileName);
}

void TmainFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
  // While the window is hidden its frame is not known, so the layout is done but the scene's view
  // waits for showEvent.
  if (FCreated && isVisible()) FormResize(this);
}

void TmainFrm::contextMenuEvent(QContextMenuEvent* event) {
  FContextMenu->popup(event->globalPos());
}

void TmainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first showing sets the view and draws the opening frame before anything else.
  LayOut();
  // Called directly here, not queued, so the minimum size and the view are set within the first
  // showing.
  FollowFrame();
}

void TmainFrm::closeEvent(QCloseEvent* event) {
  // Only asks the export to stop; the object goes later, in VideoExportFinished or in the
  // destructor.
  if (FVideoExport) FVideoExport->Cancel();
  QWidget::closeEvent(event);
}

void TmainFrm::FollowFrame() {
  // Cleared first, so an event that arrives from now on can queue another look.
  FFramePending = false;
  // The minimum applies to the outer size.
  const QSize frame = frameGeometry().size() - size();
  // setMinimumSize speaks of the client area, so the frame is taken off: with one 2 wide and 30
  // high, the client minimum is 2 narrower and 30 lower than the outer one.
  setMinimumSize(KMinOuterWidth - frame.width(), KMinOuterHeight - frame.height());
  if (FCreated && isVisible()) FormResize(this);
}

// Watches for X11 events that may change the frame around this window. Each path returns false, so
// Qt goes on to handle the event as usual.
bool TmainFrm::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  // internalWinId is asked because winId would create the native window; 0 means there is none yet
  // to compare with.
  if (eventType != "xcb_generic_event_t" || internalWinId() == 0) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  xcb_window_t window = XCB_WINDOW_NONE;
  // The top bit marks events sent by another client and is masked off: 0x96 becomes 0x16, which is
  // 22, ConfigureNotify. Without the mask such events would fall to the default case.
  switch (event->response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY:  // _NET_FRAME_EXTENTS set or changed
      window = static_cast<const xcb_property_notify_event_t*>(message)->window;
      break;
    case XCB_REPARENT_NOTIFY:  // put into (or taken out of) a frame
      window = static_cast<const xcb_reparent_notify_event_t*>(message)->window;
      break;
    case XCB_CONFIGURE_NOTIFY:
      window = static_cast<const xcb_configure_notify_event_t*>(message)->window;
      break;
    default:
      return false;
  }
  // Events of other windows, the embedded scene among them, are of no interest, and one queued
  // look is enough until it has run.
  if (window != internalWinId() || FFramePending) return false;
  // Qt reads the frame anew once it has handled this event itself: look after it, once for
  // a burst of events.
  FFramePending = true;
  QMetaObject::invokeMethod(this, &TmainFrm::FollowFrame, Qt::QueuedConnection);
  return false;
}
