#include "app/window/mainWin.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <new>
#include <utility>

#include "app/startup/CaromelApplication.h"
#include "app/window/AimControl.h"
#include "app/window/AskCommands.h"
#include "app/window/CommandPanel.h"
#include "app/window/Commands.h"
#include "app/window/CoverageMapView.h"
#include "app/window/FrameWatcher.h"
#include "app/window/SideViews.h"
#include "app/window/WindowExports.h"
#include "common/TessaryCommon.h"
#include "common/Tick.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"

namespace {

constexpr int KWindowFontPixels = 11;

void MakeBlack(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, Qt::black);
  widget->setPalette(pal);
}

}  // namespace

TmainFrm::TmainFrm(std::unique_ptr<TWindowServices> services, QWidget* parent)
    : QWidget(parent),
      FServices(services ? std::move(services) : std::make_unique<TDesktopServices>()),
      FWorkspace(*FServices) {
  setWindowTitle(QStringLiteral("Caromel"));
  setWindowIcon(QIcon(QStringLiteral(":/caromel/caromel.png")));
  MakeBlack(this);
  setAcceptDrops(true);
  QFont windowFont(UiFontFamily());
  windowFont.setPixelSize(KWindowFontPixels);
  setFont(windowFont);
  CreateComponents();
  // The scene and its box pass the mouse on to the window; the readout and the panel keep the
  // arrow.
  FAim = new TAimControl(*this, *FSides, FWorkspace, [this](const TRunStart& run) {
    Handle([this, run] { FWorkspace.NewRunFrom(run); });
  });
  resize(WindowSize::DefaultClient);
  setMinimumSize(WindowSize::MinimumOuter);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  FFrameWatcher = new TFrameWatcher(*this);
  connect(FFrameWatcher, &TFrameWatcher::FrameChanged, this, &TmainFrm::FollowFrame);
  Handle([this] { FormCreate(); });
}

TmainFrm::~TmainFrm() {
  // The jobs and the curves stop before the workspace they read from goes.
  delete FExports;
  delete FSides;
}

void TmainFrm::CreateComponents() {
  GLTimer = new QTimer(this);
  GLTimer->setInterval(TickMilliseconds);
  GLTimer->setTimerType(Qt::PreciseTimer);
  GLTimer->setProperty(KCommandNameProperty, tr("Replay"));
  connect(GLTimer, &QTimer::timeout, this, [this] { GLTimerTimer(GLTimer); });

  FPanel = new TCommandPanel(this);
  CmdPanel = FPanel;
  btnShowTrace = FPanel->btnShowTrace;
  btnSetSpeed = FPanel->btnSetSpeed;
  btnRun = FPanel->btnRun;
  lblSimComplete = FPanel->lblSimComplete;
  lblMaking = FPanel->lblMaking;

  FSides = new TSideViews(FWorkspace, *this);
  const TSideViews::TSideView& current = FSides->View(0);
  Scene = current.Scene;
  SceneBox = current.Box;
  lblReadout = current.Readout;
  connect(FSides, &TSideViews::DensityOutOfMemory, this,
          [this] { Handle([this] { DensityFailed(); }); });
  connect(FSides, &TSideViews::PictureOutOfMemory, this, &TmainFrm::PaintFailed);

  FMapView = new TCoverageMapView(
      FWorkspace, this,
      [this](std::int64_t cell) { Handle([this, cell] { FWorkspace.StartMapCell(cell); }); },
      [this] { Handle([] {}, TRefreshCause::Tick); });
  const auto report = [this](const QString& message) { Report(message); };
  FAsk = std::make_unique<TAskCommands>(*FServices, FWorkspace, *this, report);
  FExports =
      new TWindowExports(*FServices, FWorkspace,
                         {this, [this] { return FSides->Picture(devicePixelRatioF()); },
                          [this](const std::function<void()>& step) { Handle(step); }, report,
                          [this](const QString& notice) { FPanel->ShowNotice(notice); }});
  const TWindowHandlers handlers{[this] { btnRunClick(btnRun); },
                                 [this] { btnShowTraceClick(btnShowTrace); },
                                 [this] { btnSetSpeedClick(btnSetSpeed); },
                                 [this](bool TViewOptions::*option) { ToggleView(option); },
                                 [this] { FServices->ShowHelp(this, tr("Help"), HelpText()); },
                                 [this] { SetFullScreen(!isFullScreen()); }};
  FCommands = std::make_unique<TCommands>(
      *this, CommandTable(FWorkspace, *FAsk, *FExports, handlers),
      [this](const std::function<void()>& handler, bool refresh) {
        Handle(handler, refresh ? TRefreshCause::Command : TRefreshCause::None);
      });
  FPanel->Bind(btnRun, actNewSimulation);
  FPanel->Bind(btnShowTrace, actShowTrace);
  FPanel->Bind(btnSetSpeed, actSetSpeed);
}

void TmainFrm::LayOut() {
  FSides->LayOut();
  FPanel->PlaceIn(width(), height());
}

void TmainFrm::FormResize(QObject* /*sender*/) {
  // The replay stands still or moves on with the next tick: the picture follows the view. Each
  // side's view is the one a window of that side's client size would have: the frame added.
  FSides->FollowSize(frameGeometry().size() - size());
}

void TmainFrm::GLTimerTimer(QObject* /*sender*/) {
  Handle([this] { FWorkspace.Tick(); }, TRefreshCause::Tick);
}

void TmainFrm::Handle(const std::function<void()>& handler, TRefreshCause cause) {
  const bool density = FWorkspace.View().Density;
  const int sides = FWorkspace.SideCount();
  handler();
  ReserveDensity(density, sides);
  const bool unchanged = FWorkspace.TakeUnchanged();
  if (cause != TRefreshCause::None && !unchanged) Refresh(cause);
  QString message = FWorkspace.TakeReport();
  if (message.isEmpty()) message = std::exchange(FReport, {});
  FReport.clear();
  if (message.isEmpty()) return;
  FServices->ReportError(this, message);
}

void TmainFrm::ReserveDensity(bool wasOn, int sidesBefore) {
  if (!FWorkspace.View().Density || (wasOn && FWorkspace.SideCount() <= sidesBefore)) return;
  try {
    for (int i = 0; i < FWorkspace.SideCount(); ++i)
      FServices->ReserveDensity(*FSides->View(i).Scene);
  } catch (const std::bad_alloc&) {
    TViewOptions view = FWorkspace.View();
    view.Density = false;
    FWorkspace.SetView(view);
    Report(tr("There is not enough memory for the density view.\nThe trace is kept."));
  }
}

void TmainFrm::Refresh(TRefreshCause cause) {
  // One count of made points for the pictures and the readouts alike.
  FWorkspace.Follow();
  if (cause == TRefreshCause::Command) FSides->SetNote({});
  if (FWorkspace.Compare() != std::exchange(FModeShown, FWorkspace.Compare())) {
    FSides->NameTables();
    LayOut();
    FormResize(this);
  }
  const std::vector<TSceneState> scenes = FSides->ShowScenes();
  FPanel->ShowComplete(FWorkspace.AllComplete());
  FPanel->ShowMapProgress(FMapView->Follow(width(), height()));
  FSides->SetCovered(FWorkspace.Map().Shown());
  ShowStates(FWorkspace, *FExports, FCommands->Groups());
  // The timer runs exactly while a side moves on or its path is being made.
  if (!FWorkspace.NeedsTicks()) {
    GLTimer->stop();
  } else if (!GLTimer->isActive()) {
    GLTimer->start();
  }
  // A few updates a second keep the readout's repaint out of the frame time. The end of the
  // making shows at once too, and so does the end of either side while the other runs on.
  const bool making = FWorkspace.Current().Making();
  const bool makingChanged = making != std::exchange(FMakingShown, making);
  const int complete = FWorkspace.SidesComplete();
  const bool completeChanged = complete != std::exchange(FSidesComplete, complete);
  const bool tickOnly = cause == TRefreshCause::Tick && !makingChanged && !completeChanged;
  if (!FReadoutCadence.Renews(tickOnly, FWorkspace.AnyTicking(), FWorkspace.View())) return;
  FPanel->ShowMaking(QString::fromStdString(FWorkspace.Current().MakingText()));
  FSides->ShowTexts(scenes);
}

void TmainFrm::btnRunClick(QObject* /*sender*/) {
  IntegratePath();
}

void TmainFrm::OpenRun(const TRunRecord& run) {
  Handle([this, &run] { FWorkspace.OpenRun(run); });
}

void TmainFrm::ShowPair(const TCompareRecord& pair) {
  Handle([this, &pair] { FWorkspace.ShowPair(pair); });
}

void TmainFrm::dragEnterEvent(QDragEnterEvent* event) {
  if (!TAskCommands::DraggedRunFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TmainFrm::dropEvent(QDropEvent* event) {
  const QString path = TAskCommands::DraggedRunFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  Handle([this, &path] { FAsk->OpenRunFile(path); });
}

void TmainFrm::btnShowTraceClick(QObject* /*sender*/) {
  // A running replay would pick it up with the next frame; the refresh shows it now anyway.
  ToggleView(&TViewOptions::Trace);
}

void TmainFrm::btnSetSpeedClick(QObject* /*sender*/) {
  FAsk->AskSpeed();
}

void TmainFrm::SetSpeed(std::int32_t speed) {
  Handle([this, speed] { FWorkspace.SetSpeed(speed); });
}

void TmainFrm::ToggleView(bool TViewOptions::*option) {
  // Turning the density on reserves its memory first (Handle); the action follows the view.
  TViewOptions view = FWorkspace.View();
  view.*option = !(view.*option);
  FWorkspace.SetView(view);
}

void TmainFrm::DensityFailed() {
  if (!FWorkspace.View().Density) return;
  ToggleView(&TViewOptions::Density);
  Report(
      tr("There is not enough memory for the density view at this size.\nThe trace is "
         "shown instead."));
}

void TmainFrm::PaintFailed() {
  // Without a first picture there is no window to carry on with.
  if (!Scene->PictureShown())
    TCaromelApplication::EndProgram("caromel: not enough memory to draw the table\n");
  FServices->ReportError(
      this, tr("There is not enough memory to draw the table at this size.\nThe last picture is "
               "kept."));
}

std::vector<std::vector<TCommandHelp>> TmainFrm::CommandsHelp() const {
  return FCommands->HelpRows();
}

QString TmainFrm::HelpText() const {
  return FCommands->HelpText(tr("<p>Caromel replays one ball on a frictionless square table.</p>"),
                             WindowHelpNotes());
}

void TmainFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
  if (FCreated && isVisible()) Handle([this] { FormResize(this); });
}

void TmainFrm::contextMenuEvent(QContextMenuEvent* event) {
  FCommands->ContextMenu()->popup(event->globalPos());
}

void TmainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first showing sets the view and draws the opening frame before anything else.
  LayOut();
  FollowFrame();
}

void TmainFrm::SetFullScreen(bool full) {
  setWindowState(full ? windowState() | Qt::WindowFullScreen
                      : windowState() & ~Qt::WindowFullScreen);
  actFullScreen->setChecked(full);
}

void TmainFrm::keyPressEvent(QKeyEvent* event) {
  // Esc leaves the coverage map, else full screen, as F11 does; an aim takes its Esc first.
  if (event->key() == Qt::Key_Escape && FWorkspace.MapShown()) {
    Handle([this] { FWorkspace.LeaveMap(); });
  } else if (event->key() == Qt::Key_Escape && isFullScreen()) {
    SetFullScreen(false);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TmainFrm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The window manager may change the state too.
  if (event->type() == QEvent::WindowStateChange && actFullScreen)
    actFullScreen->setChecked(isFullScreen());
}

void TmainFrm::closeEvent(QCloseEvent* event) {
  FExports->CancelAll();
  QWidget::closeEvent(event);
}

void TmainFrm::FollowFrame() {
  // The minimum applies to the outer size.
  const QSize frame = frameGeometry().size() - size();
  setMinimumSize(KMinOuterWidth - frame.width(), KMinOuterHeight - frame.height());
  if (FCreated && isVisible()) Handle([this] { FormResize(this); });
}
