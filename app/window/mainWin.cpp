#include "app/window/mainWin.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <new>
#include <utility>

#include "app/startup/CaromelApplication.h"
#include "app/window/Commands.h"
#include "app/outputs/CoveragePlot.h"
#include "app/outputs/ExportFiles.h"
#include "app/window/FrameWatcher.h"
#include "app/workspace/OtherCurveJob.h"
#include "app/outputs/PathExport.h"
#include "app/window/ProgressText.h"
#include "app/runs/RunCommand.h"
#include "app/runs/RunFile.h"
#include "app/workspace/RunLength.h"
#include "app/outputs/RunVideo.h"
#include "app/workspace/SceneLayout.h"
#include "app/outputs/VideoExport.h"
#include "app/outputs/VideoLength.h"
#include "app/workspace/ViewOptionTable.h"
#include "common/PercentText.h"
#include "common/TessaryCommon.h"
#include "common/Tick.h"
#include "controls/GlimmButton2.h"
#include "export/VideoFormat.h"
#include "render/SceneView.h"
#include "sim/PathIntegrator.h"

namespace {

constexpr int KButtonTop = 12;
constexpr int KButtonWidth = 128;
constexpr int KButtonHeight = 48;
constexpr int KLabelTop = 16;
// Where the buttons end, with a gap: the panel's text right of them starts here.
constexpr int KButtonLeftEnd = 286 + KButtonWidth + 12;
// The label is anchored to the panel's top and right edges: its right edge keeps the
// distance it has at the designed size (left 520, 251 wide in the designed font).
constexpr int KLabelRightMargin = WindowSize::DefaultClient.width() - 520 - 251;
constexpr int KWindowFontPixels = 11;
constexpr int KLabelFontPixels = 27;

TGlimmButton2* MakeButton(QWidget* parent, const QString& caption, int left, int indent) {
  auto* button = new TGlimmButton2(parent);
  button->setGeometry(left, KButtonTop, KButtonWidth, KButtonHeight);
  button->setFont(TGlimmButton2::FontWithCellHeight(QFont(UiFontFamily())));
  button->SetCaption(caption);
  button->SetIndentSize(indent);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The colours of the readout (text too) and of the window behind it in the view's theme; the
// panel keeps its own.
void ShowTheme(QWidget& widget, bool light, bool text = true) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, SceneLayout::PaperOf(light));
  if (text) palette.setColor(QPalette::WindowText, SceneLayout::ReadoutColourOf(light));
  if (palette != widget.palette()) widget.setPalette(palette);
}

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
  CreateAiming();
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
  // The other model's curves stop before the window's state goes.
  for (TSideView& side : FSideViews) {
    delete side.Curve;
    side.Curve = nullptr;
  }
  // A video not yet written is abandoned, before the services its worker came from go.
  delete FVideoExport;
  FVideoProgress.reset();
  delete FPathExport;
  FPathProgress.reset();
}

void TmainFrm::CreateComponents() {

  GLTimer = new QTimer(this);
  GLTimer->setInterval(TickMilliseconds);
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
  QWidget::setTabOrder(btnShowTrace, btnSetSpeed);
  QWidget::setTabOrder(btnSetSpeed, btnRun);

  // The readout: grey text at the top left, one fixed height so that a new text repaints
  // only itself.
  // While a long path is being made: how far, in the panel where "Simulation complete." goes
  // once it is all made and shown.
  lblMaking = new QLabel(CmdPanel);
  lblMaking->setFont(SceneLayout::ReadoutFont());
  QPalette makingPalette = lblMaking->palette();
  makingPalette.setColor(QPalette::WindowText, SceneLayout::ReadoutColour);
  lblMaking->setPalette(makingPalette);
  lblMaking->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblMaking->setTextFormat(Qt::PlainText);
  lblMaking->hide();

  const TSideView& current = SideView(0);
  Scene = current.Scene;
  SceneBox = current.Box;
  lblReadout = current.Readout;
  NameTables();

  CreateCommands();
  BindButton(btnRun, actNewSimulation);
  BindButton(btnShowTrace, actShowTrace);
  BindButton(btnSetSpeed, actSetSpeed);
}

TmainFrm::TSideView& TmainFrm::SideView(int index) {
  while (static_cast<int>(FSideViews.size()) <= index) {
    const int side = static_cast<int>(FSideViews.size());
    TSideView view;
    view.Scene = new TSceneView;
    // Clicks, hover and keys belong to the widgets: the scene only shows.
    view.Scene->setFlag(Qt::WindowTransparentForInput);
    view.Scene->setFlag(Qt::WindowDoesNotAcceptFocus);
    view.Box = QWidget::createWindowContainer(view.Scene, this);
    view.Box->setFocusPolicy(Qt::NoFocus);
    view.Box->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(
        view.Scene, &TSceneView::DensityOutOfMemory, this,
        [this] { Handle([this] { DensityFailed(); }); }, Qt::QueuedConnection);
    connect(view.Scene, &TSceneView::PictureOutOfMemory, this, &TmainFrm::PaintFailed,
            Qt::QueuedConnection);
    // The readout: grey text at the top left of its side, one fixed height so that a new text
    // repaints only itself.
    view.Readout = new QLabel(this);
    view.Readout->setFont(SceneLayout::ReadoutFont());
    QPalette readoutPalette = view.Readout->palette();
    readoutPalette.setColor(QPalette::WindowText, SceneLayout::ReadoutColour);
    readoutPalette.setColor(QPalette::Window, Qt::black);
    view.Readout->setPalette(readoutPalette);
    view.Readout->setAutoFillBackground(true);
    view.Readout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.Readout->setTextFormat(Qt::PlainText);
    view.Readout->setCursor(Qt::ArrowCursor);
    view.Curve = new TOtherCurveJob(this);
    connect(view.Curve, &TOtherCurveJob::Ready, this, [this, side] {
      if (side >= FWorkspace.SideCount()) return;
      const TSideView& shown = FSideViews[static_cast<std::size_t>(side)];
      PlotOn(side, DescribeScene(FWorkspace.Side(side), FWorkspace.View(), shown.Scene->Canvas()));
    });
    if (side > 0) {
      view.Box->hide();
      view.Readout->hide();
    }
    FSideViews.push_back(view);
  }
  return FSideViews[static_cast<std::size_t>(index)];
}

void TmainFrm::CreateCommands() {
  const std::vector<std::vector<TCommand>> table = {
      {{&actNewSimulation, tr("New Simulation"), tr("Computes a new random path and replays it."),
        {QKeySequence(Qt::CTRL | Qt::Key_N)}, false, [this] { btnRunClick(btnRun); }},
       {&actNewRun, tr("New Run..."),
        tr("Asks for a start point and velocity and replays the run from them, the model, "
           "length, speed and view kept."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, false, [this] { AskNewRun(); }},
       {&actPause, tr("Pause"), tr("Pauses the replay, or resumes it."), {QKeySequence(Qt::Key_P)},
        true, [this] { FWorkspace.TogglePause(); }},
       {&actSetSpeed, tr("Set Speed..."),
        tr("Asks for the points revealed per %1 ms tick, 0 to 1000000.").arg(TickMilliseconds),
        {QKeySequence(Qt::CTRL | Qt::Key_D)}, false, [this] { btnSetSpeedClick(btnSetSpeed); }},
       // + is Shift and = on many keyboards: = alone doubles the speed too.
       {&actFaster, tr("Faster"), tr("Doubles the speed (from 0, gives 1)."),
        {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal),
         QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
        false, [this] { FWorkspace.DoubleSpeed(); }},
       {&actSlower, tr("Slower"), tr("Halves the speed."),
        {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)}, false,
        [this] { FWorkspace.HalveSpeed(); }}},
      {ViewCommand(ViewOptionRowOf(&TViewOptions::Trace), &actShowTrace,
                   [this] { btnShowTraceClick(btnShowTrace); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Density), &actDensity,
                   [this] { ToggleView(&TViewOptions::Density); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Plot), &actCoveragePlot,
                   [this] { ToggleView(&TViewOptions::Plot); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Square), &actSquareTable,
                   [this] { ToggleView(&TViewOptions::Square); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::MarkBall), &actMarkBall,
                   [this] { ToggleView(&TViewOptions::MarkBall); }),
       ViewCommand(ViewOptionRowOf(&TViewOptions::Light), &actLightTheme,
                   [this] { ToggleView(&TViewOptions::Light); }),
       {&actSwitchModel, tr("Exact Billiard"),
        tr("Follows the run with the exact billiard, reflected at the walls themselves, instead "
           "of the stepped path; again for the stepped path. The cursor stays where it is."),
        {QKeySequence(Qt::Key_M)}, true, [this] { FWorkspace.SwitchModel(); }},
       {&actCompare, tr("Compare"),
        tr("Shows the stepped path on the left beside the exact billiard on the right, the same "
           "run moving together; again for the single view of the right one. M does nothing "
           "while it shows."),
        {QKeySequence(Qt::Key_K)}, true, [this] { FWorkspace.ToggleCompare(TCompareMode::Models); }},
       {&actComparePrevious, tr("Compare With Previous Run"),
        tr("Shows the run before this one on the left beside this one on the right, moving "
           "together; a new run moves the right one over. Again for the single view."),
        {QKeySequence(Qt::SHIFT | Qt::Key_K)}, true,
        [this] { FWorkspace.ToggleCompare(TCompareMode::PreviousRun); }}},
      {{&actStepForward, tr("Next Point"), tr("While paused: one point on."),
        {QKeySequence(Qt::Key_Right)}, false, [this] { FWorkspace.StepBy(1); }},
       {&actStepBack, tr("Previous Point"), tr("While paused: one point back."),
        {QKeySequence(Qt::Key_Left)}, false, [this] { FWorkspace.StepBy(-1); }},
       {&actPageForward, tr("Page Forward"), tr("While paused: 1 % of the run on."),
        {QKeySequence(Qt::Key_PageDown)}, false, [this] { FWorkspace.StepBy(FWorkspace.SharedPageStep()); }},
       {&actPageBack, tr("Page Back"), tr("While paused: 1 % of the run back."),
        {QKeySequence(Qt::Key_PageUp)}, false, [this] { FWorkspace.StepBy(-FWorkspace.SharedPageStep()); }},
       {&actFirstPoint, tr("First Point"), tr("While paused: the start point."),
        {QKeySequence(Qt::Key_Home)}, false, [this] { FWorkspace.StepTo(0); }},
       {&actLastPoint, tr("Last Point"), tr("While paused: the last point."),
        {QKeySequence(Qt::Key_End)}, false,
        [this] { FWorkspace.StepTo(FWorkspace.LastSharedPoint()); }}},
      {{&actSavePicture, tr("Save Picture..."),
        tr("Saves the table with the readout as a PNG picture."),
        {QKeySequence(Qt::CTRL | Qt::Key_S)}, false, [this] { SaveScenePicture(); }, false},
       {&actExportPath, tr("Export Path..."),
        tr("Writes the path as CSV (step,x,y) in the background; the window stays usable."),
        {QKeySequence(Qt::CTRL | Qt::Key_E)}, false, [this] { ExportPathCsv(); }},
       {&actExportVideo, tr("Export Video..."),
        tr("Writes the run from its start as a video (MP4, WebM or GIF), at the current speed "
           "or in a length you choose, in the current view at the window's size; in the compare "
           "view, both runs side by side."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}, false, [this] { ExportVideo(); }}},
      {{&actPreviousRun, tr("Previous Run"),
        tr("Goes back to the run made before this one, made again where it stood."),
        {QKeySequence(Qt::ALT | Qt::Key_Left)}, false, [this] { FWorkspace.GoBack(); }},
       {&actNextRun, tr("Next Run"), tr("Goes forward again to the run made after this one."),
        {QKeySequence(Qt::ALT | Qt::Key_Right)}, false, [this] { FWorkspace.GoForward(); }},
       {&actCopyRun, tr("Copy Run"),
        tr("Copies the command line that repeats this run exactly; add --picture FILE.png to "
           "it for the same picture without a window."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, false, [this] { CopyRun(); }, false},
       {&actSaveRun, tr("Save Run..."),
        tr("Keeps this run in a file (.caromel): its start, velocity, length, model, speed, "
           "view and where the replay stands."),
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, false, [this] { SaveRun(); }, false},
       {&actOpenRun, tr("Open Run..."),
        tr("Opens a run kept in a file, as it was kept; dropping the file on the window does "
           "the same."),
        {QKeySequence(QKeySequence::Open)}, false, [this] { OpenRunFromFile(); }}},
      // Run length and coverage table.
      {{&actRunLength, tr("Run Length..."),
        tr("Asks for the points in the run (1000000, 1 000 000, 1e6 or 10^6) and makes the run "
           "again from its start at that length; every later run keeps it."),
        {QKeySequence(Qt::CTRL | Qt::Key_L)}, false, [this] { AskRunLength(); }},
       {&actCoverageTable, tr("Coverage Table..."),
        tr("Shows the share of the table each model has visited at each power of ten of the "
           "steps, at the end and at the cursor, for both runs when compared; Copy gives it as "
           "tab-separated text."),
        {QKeySequence(Qt::CTRL | Qt::Key_I)}, false, [this] { ShowCoverageTable(); }, false}},
      {{&actHelp, tr("Help"), tr("Lists every command with its keys."),
        {QKeySequence(QKeySequence::HelpContents)}, false, [this] { ShowHelp(); }, false}}};
  FCommands = std::make_unique<TCommands>(
      *this, table, [this](const std::function<void()>& handler, bool refresh) {
        Handle(handler, refresh ? TRefreshCause::Command : TRefreshCause::None);
      });
}

void TmainFrm::BindButton(TGlimmButton2* button, QAction* action) {
  button->setProperty(KCommandNameProperty, action->text());
  button->SetCheckable(action->isCheckable());
  button->SetOnClick([action](QObject*) { action->trigger(); });
  const auto follow = [button, action] {
    button->SetEnabled(action->isEnabled());
    if (action->isCheckable()) button->SetDown(action->isChecked());
    button->setToolTip(action->toolTip());
  };
  connect(action, &QAction::changed, button, follow);
  follow();
}

QRect TmainFrm::SideRect(int index) const {
  // The current run on the right: sides are placed from the left, the current one last.
  const int count = FWorkspace.SideCount();
  return SceneLayout::SideRect(size(), count - 1 - index, count);
}

void TmainFrm::LayOut() {
  // Each side's readout holds the strip above its scene; the scene fills what lies between it
  // and the panel, as a window of the side's size.
  for (int i = 0; i < static_cast<int>(FSideViews.size()); ++i) {
    const TSideView& side = FSideViews[static_cast<std::size_t>(i)];
    const bool shown = i < FWorkspace.SideCount();
    if (shown) {
      const QRect place = SideRect(i);
      side.Readout->setFont(SceneLayout::ReadoutFont(SceneLayout::ScaleOf(place.size())));
      side.Readout->setGeometry(SceneLayout::ReadoutRect(place.size()).translated(place.topLeft()));
      side.Box->setGeometry(SceneLayout::SceneRect(place.size()).translated(place.topLeft()));
    }
    side.Readout->setVisible(shown);
    side.Box->setVisible(shown);
  }
  ShowReadout();
  CmdPanel->setGeometry(0, height() - KPanelHeight, width(), KPanelHeight);
  lblSimComplete->move(width() - KLabelRightMargin - lblSimComplete->width(), KLabelTop);
  const int makingLeft = KButtonLeftEnd;
  lblMaking->setGeometry(makingLeft, KLabelTop,
                         std::max(0, width() - KLabelRightMargin - makingLeft),
                         lblSimComplete->height());
}

void TmainFrm::ShowReadout() {
  for (int i = 0; i < FWorkspace.SideCount() && i < static_cast<int>(FSideViews.size()); ++i) {
    const TSideView& side = FSideViews[static_cast<std::size_t>(i)];
    const QString text = i == 0 ? ReadoutOnScreen() : side.ReadoutShown;
    side.Readout->setText(SceneLayout::ReadoutLines(text, SideRect(i).size()).join(u'\n'));
  }
}

QSize TmainFrm::OuterSize() const {
  return frameGeometry().size();
}

void TmainFrm::FormCreate() {
  FCreated = true;
}

void TmainFrm::FormResize(QObject* /*sender*/) {
  // The replay stands still or moves on with the next tick: the picture follows the view. Each
  // side's view is the one a window of that side's client size would have: the frame added.
  const QSize frame = OuterSize() - size();
  for (int i = 0; i < FWorkspace.SideCount(); ++i) {
    const QSize client = SideRect(i).size();
    const SceneLayout::TStretch stretch = SceneLayout::StretchOf(client, client + frame);
    SideView(i).Scene->SetView(stretch.Width, stretch.Height, stretch.BottomOffset);
    SideView(i).Scene->SetMarkScale(SceneLayout::ScaleOf(client));
  }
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
    for (int i = 0; i < FWorkspace.SideCount(); ++i) FServices->ReserveDensity(*SideView(i).Scene);
  } catch (const std::bad_alloc&) {
    TViewOptions view = FWorkspace.View();
    view.Density = false;
    FWorkspace.SetView(view);
    Report(FNoMemoryForDensity);
  }
}

void TmainFrm::Refresh(TRefreshCause cause) {
  // One count of made points for the pictures and the readouts alike.
  FWorkspace.Follow();
  const int count = FWorkspace.SideCount();
  if (FWorkspace.Compare() != std::exchange(FModeShown, FWorkspace.Compare())) {
    NameTables();
    LayOut();
    FormResize(this);
  }
  std::vector<TSceneState> scenes;
  for (int i = 0; i < count; ++i) scenes.push_back(ShowOnScene(i));
  // A side no longer shown lets go of its points, and takes the next run's whatever it is.
  for (int i = count; i < static_cast<int>(FSideViews.size()); ++i) {
    TSideView& side = FSideViews[static_cast<std::size_t>(i)];
    side.Scene->SetPath(nullptr, 0);
    side.Scene->SetOverlay({}, {});
    side.PathKey = std::numeric_limits<std::uint64_t>::max();
    side.ReadoutShown.clear();
  }
  // The panel keeps off the ball at every tick, not only when the readout is renewed.
  for (int i = 0; i < count; ++i) {
    const TSceneState& scene = scenes[static_cast<std::size_t>(i)];
    if (!scene.Plot.Empty() && SideView(i).Scene->OverlayAt() != scene.Plot.TopLeft)
      PlotOn(i, scene);
  }
  lblSimComplete->setVisible(FWorkspace.AllComplete());
  RefreshActions();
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
  const QString makingText = QString::fromStdString(FWorkspace.Current().MakingText());
  if (lblMaking->text() != makingText) {
    lblMaking->setText(makingText);
    lblMaking->setAccessibleName(makingText);
    lblMaking->setVisible(!makingText.isEmpty());
  }
  for (int i = 0; i < count; ++i) {
    PlotOn(i, scenes[static_cast<std::size_t>(i)]);
    RefreshReadout(i, scenes[static_cast<std::size_t>(i)]);
  }
}

TSceneState TmainFrm::ShowOnScene(int index) {
  TSideView& side = SideView(index);
  const TReplay& replay = FWorkspace.Side(index);
  // The canvas the scene is described on follows the view's shape.
  side.Scene->SetSquare(FWorkspace.View().Square);
  const TSceneState scene = DescribeScene(replay, FWorkspace.View(), side.Scene->Canvas());
  if (const std::uint64_t key = FWorkspace.PathKey(index); key != side.PathKey) {
    side.Scene->SetPath(replay.Path());
    side.PathKey = key;
  }
  side.Scene->SetDensity(scene.Table.Density);
  side.Scene->SetMarkBall(scene.Table.MarkBall);
  side.Scene->SetLight(FWorkspace.View().Light);
  ShowTheme(*side.Readout, FWorkspace.View().Light);
  if (index == 0) ShowTheme(*this, FWorkspace.View().Light, false);
  side.Scene->SetShown(scene.Table.Run.First, scene.Table.Run.Last);
  return scene;
}

void TmainFrm::PlotOn(int index, const TSceneState& scene) {
  const TSideView& side = SideView(index);
  if (scene.Plot.Empty()) {
    side.Scene->SetOverlay({}, {});
    return;
  }
  const TFirstVisits* otherVisits = nullptr;
  if (FWorkspace.View().Plot) {
    const TOtherCurveJob::TRun other = TOtherCurveJob::OtherOf(*scene.Replay);
    side.Curve->Request(other);
    otherVisits = side.Curve->Curve(other);
  }
  // The legend's scale is the picture's as it stands after this change.
  const std::uint32_t densityMax = scene.Table.Density ? side.Scene->DensityMaxCount() : 0;
  side.Scene->SetOverlay(DrawScenePlot(scene, otherVisits, densityMax), scene.Plot.TopLeft);
}

void TmainFrm::RefreshActions() {
  const TWorkspace& w = FWorkspace;
  const TReplayState state = w.Current().State();
  ShowViewInActions(w.View(), FCommands->Groups());
  actSwitchModel->setChecked(w.Current().Model() == TPathModel::Exact);
  // Comparing the models, the sides are the two models already.
  actSwitchModel->setEnabled(w.Compare() != TCompareMode::Models);
  actCompare->setChecked(w.Compare() == TCompareMode::Models);
  actComparePrevious->setChecked(w.Compare() == TCompareMode::PreviousRun);
  // The sides pause and step as one: stepping waits until none runs.
  actPause->setEnabled(w.AnyTicking() || w.AnyPaused());
  actPause->setChecked(!w.AnyTicking() && w.AnyPaused());
  const bool stepping = !w.AnyTicking() && state != TReplayState::NoRun;
  for (QAction* step :
       {actStepForward, actStepBack, actPageForward, actPageBack, actFirstPoint, actLastPoint}) {
    step->setEnabled(stepping);
  }
  // The exports write the whole path: they wait until it is made.
  const bool made = !w.AnyMaking();
  actExportVideo->setEnabled(FVideoExport == nullptr && made);
  actExportPath->setEnabled(FPathExport == nullptr && made);
  actPreviousRun->setEnabled(w.History().CanGoBack());
  actNextRun->setEnabled(w.History().CanGoForward());
  actCopyRun->setEnabled(state != TReplayState::NoRun);
  actSaveRun->setEnabled(state != TReplayState::NoRun);
}

void TmainFrm::RefreshReadout(int index, const TSceneState& scene) {
  TSideView& side = SideView(index);
  const QString text = scene.Readout();
  if (side.ReadoutShown == text) return;
  side.ReadoutShown = text;
  ShowReadout();
  // A screen reader reads the whole text, however narrow the window.
  side.Readout->setAccessibleName(text);
  side.Box->setAccessibleDescription(TableDescription(FWorkspace.Side(index)));
}

void TmainFrm::NameTables() {
  const TCompareMode mode = FWorkspace.Compare();
  if (mode == TCompareMode::Off) {
    SceneBox->setAccessibleName(tr("Table"));
    return;
  }
  const bool models = mode == TCompareMode::Models;
  SideView(1).Box->setAccessibleName(models ? tr("Left table: stepped path")
                                            : tr("Left table: previous run"));
  SceneBox->setAccessibleName(models ? tr("Right table: exact billiard")
                                     : tr("Right table: current run"));
}

QString TmainFrm::TableDescription(const TReplay& replay) const {
  if (replay.State() == TReplayState::NoRun) return tr("Empty table, no run yet");
  return tr("Table, step %1 of %2, coverage %3 %")
      .arg(replay.PointsShown())
      .arg(replay.Path().size())
      .arg(QString::fromStdString(PercentText(replay.CellsVisited(), TCoverage::Cells)));
}

void TmainFrm::btnRunClick(QObject* /*sender*/) {
  IntegratePath();
}

void TmainFrm::IntegratePath() {
  FWorkspace.NewSimulation();
}

void TmainFrm::NewRunFrom(const TRunStart& start) {
  FWorkspace.NewRunFrom(start);
}

void TmainFrm::OpenRun(const TRunRecord& run) {
  Handle([this, &run] { FWorkspace.OpenRun(run); });
}

void TmainFrm::ShowPair(const TCompareRecord& pair) {
  Handle([this, &pair] { FWorkspace.ShowPair(pair); });
}

void TmainFrm::CompareModelsOnceARunShows() {
  FWorkspace.CompareOnceARunShows(TCompareMode::Models);
}

void TmainFrm::SaveRun() {
  if (FWorkspace.Current().State() == TReplayState::NoRun) return;
  // The run as it stands when asked, not when the dialog closes.
  const TRunRecord run = CurrentRun();
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Save Run"), QStringLiteral("caromel-run.caromel"), tr("Caromel runs (*.caromel)"));
  if (fileName.isEmpty()) return;
  const QString problem = WriteRunFile(fileName, run);
  if (!problem.isEmpty()) Report(tr("The run was not saved.\n%1").arg(problem));
}

void TmainFrm::OpenRunFromFile() {
  const QString fileName =
      FServices->AskOpenFileName(this, tr("Open Run"), tr("Caromel runs (*.caromel)"));
  if (!fileName.isEmpty()) OpenRunFile(fileName);
}

void TmainFrm::OpenRunFile(const QString& path) {
  const TRunFileResult file = ReadRunFile(path);
  if (!file.Run) {
    Report(tr("The run was not opened.\n%1").arg(file.Problem));
    return;
  }
  FWorkspace.OpenRun(*file.Run);
}

namespace {

// The first local run file among what is dragged, if any.
QString DraggedRunFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".caromel"), Qt::CaseInsensitive))
      return url.toLocalFile();
  }
  return {};
}

}  // namespace

void TmainFrm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedRunFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TmainFrm::dropEvent(QDropEvent* event) {
  const QString path = DraggedRunFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  Handle([this, &path] { OpenRunFile(path); });
}

void TmainFrm::CopyRun() {
  if (FWorkspace.Current().State() == TReplayState::NoRun) return;
  QGuiApplication::clipboard()->setText(RunCommandLine(CurrentRun()));
}

void TmainFrm::AskNewRun() {
  TRunStart run = FWorkspace.OfferedStart();
  const TReplay& current = FWorkspace.Current();
  std::int32_t steps = current.State() == TReplayState::NoRun
                           ? current.RunLength()
                           : static_cast<std::int32_t>(current.Path().size());
  if (!FServices->AskNewRun(this, run, steps)) return;
  // The length typed is every later run's too, as Run Length makes it; kept when the run
  // cannot get its memory.
  const std::int32_t length = current.RunLength();
  FWorkspace.SetRunLength(steps);
  NewRunFrom(run);
  if (FWorkspace.ChangedNothing()) FWorkspace.SetRunLength(length);
}

// Run length and coverage table.

void TmainFrm::AskRunLength() {
  TRunRecord run = CurrentRun();
  QString typed;
  if (!FServices->AskRunLength(this, run.Steps, typed)) return;
  const std::optional<std::int32_t> steps = RunLength::Parse(typed.toStdString());
  if (!steps) {
    Report(QString::fromStdString(RunLength::Problem(typed.toStdString())));
    return;
  }
  if (FWorkspace.Current().State() == TReplayState::NoRun) {
    FWorkspace.SetRunLength(*steps);
    return;
  }
  // The same run from its start, as a run of its own in the history, in the view it has.
  run.Steps = *steps;
  run.Cursor = 0;
  run.Paused = false;
  FWorkspace.OpenRun(run);
}

void TmainFrm::ShowCoverageTable() {
  const TWorkspace& w = FWorkspace;
  if (w.Current().State() == TReplayState::NoRun) return;
  const auto runOf = [](const char* name, const TReplay& replay) {
    return TCoverageRun{name, TRunStart{replay.StartPoint(), replay.StartVelocity()},
                        static_cast<std::int32_t>(replay.Path().size()), replay.PointsShown()};
  };
  std::vector<TCoverageRun> runs;
  if (w.SideCount() > 1 && w.Side(1).State() != TReplayState::NoRun) {
    runs = {runOf("left", w.Side(1)), runOf("right", w.Side(0))};
  } else {
    runs = {runOf("", w.Side(0))};
  }
  FServices->ShowCoverageTable(this, runs);
}

void TmainFrm::btnShowTraceClick(QObject* /*sender*/) {
  // A running replay would pick it up with the next frame; the refresh shows it now anyway.
  ToggleView(&TViewOptions::Trace);
}

void TmainFrm::btnSetSpeedClick(QObject* /*sender*/) {
  QString text = QString::number(FWorkspace.Current().Speed());
  FServices->QuerySpeed(this, text);  // after Cancel, text still holds the current speed
  std::int32_t value = 0;
  if (TryTextToInt32(text.toStdString(), value)) {
    FWorkspace.SetSpeed(value);
  } else {
    FServices->Beep();
  }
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
  Report(FNoMemoryForDensityHere);
}

void TmainFrm::PaintFailed() {
  // Without a first picture there is no window to carry on with.
  if (!Scene->PictureShown())
    TCaromelApplication::EndProgram("caromel: not enough memory to draw the table\n");
  FServices->ReportError(this, FNoMemoryToPaint);
}

void TmainFrm::ShowHelp() {
  FServices->ShowHelp(this, tr("Help"), HelpText());
}

QString TmainFrm::HelpText() const {
  return FCommands->HelpText(tr("<p>Caromel replays one ball on a frictionless square table.</p>"),
                             HelpNotes());
}

std::vector<std::vector<TCommandHelp>> TmainFrm::CommandsHelp() const {
  return FCommands->HelpRows();
}

QString TmainFrm::HelpNotes() const {
  return tr("<p>The grey readout at the top left shows the step reached of the run, the speed "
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
            "cancels, and a click without a drag moves only the start.</p>"
            "<p>Right-click the window for a menu of every command.</p>")
      .arg(TickMilliseconds);
}

void TmainFrm::SaveScenePicture() {
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Save Picture"), QStringLiteral("caromel.png"), tr("PNG images (*.png)"));
  if (fileName.isEmpty()) return;
  const QString problem = WritePngFile(ScenePicture(), fileName);
  if (!problem.isEmpty()) Report(tr("The picture was not saved.\n%1").arg(problem));
}

void TmainFrm::ExportPathCsv() {
  if (FPathExport) return;
  const TReplay& current = FWorkspace.Current();
  if (current.Path().empty()) {
    Report(tr("There is no path to export yet: run \"New Simulation\" first."));
    return;
  }
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Export Path"), QStringLiteral("caromel-path.csv"), tr("CSV files (*.csv)"));
  if (fileName.isEmpty()) return;
  FPathExport = new TPathExport(*FServices, current.FromStart(), fileName, this);
  FPathProgress = FServices->ShowProgress(
      this, tr("Export Path"),
      tr("Writing %1: %2 points")
          .arg(QFileInfo(fileName).fileName())
          .arg(FPathExport->PointCount()),
      FPathExport->PointCount(), [this] { CancelPathExport(); });
  connect(FPathExport, &TPathExport::Progress, this, [this](qint64 done) {
    if (FPathProgress) FPathProgress->SetDone(done);
  });
  connect(FPathExport, &TPathExport::Finished, this,
          [this](bool cancelled, const QString& problem) {
            Handle([this, cancelled, &problem] { PathExportFinished(cancelled, problem); });
          });
}

void TmainFrm::CancelPathExport() {
  // The worker stops after the piece it is writing and says so; until then no other path
  // export starts.
  FPathExport->Cancel();
  FPathProgress.reset();
}

void TmainFrm::PathExportFinished(bool cancelled, const QString& problem) {
  FPathExport->deleteLater();
  FPathExport = nullptr;
  FPathProgress.reset();
  if (!cancelled && !problem.isEmpty()) Report(tr("The path was not exported.\n%1").arg(problem));
}

void TmainFrm::ExportVideo() {
  if (FVideoExport) return;
  const TWorkspace& w = FWorkspace;
  if (w.Current().State() == TReplayState::NoRun) {
    Report(tr("There is no run to export yet: run \"New Simulation\" first."));
    return;
  }
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Export Video"), QStringLiteral("caromel.mp4"), VideoDialogFilter());
  if (fileName.isEmpty()) return;
  const std::optional<TVideoFormat> format = VideoFormatOfFileName(fileName);
  if (!format) {
    Report(tr("The video was not written.\n%1 does not name a video: the name must end in %2.")
               .arg(fileName, VideoExtensionsText()));
    return;
  }
  // Everything a choice of length needs, taken now: the dialog is modal, but the replay ticks.
  // In the compare view the video is the pair as the window shows it, as long as the longer run.
  const bool pair = w.SideCount() == 2 && w.Side(1).State() != TReplayState::NoRun;
  const auto points = w.LastSharedPoint() + 1;
  const auto speed = static_cast<std::int32_t>(w.Current().Speed());
  const auto sideFrame = [this](bool left) {
    return SceneLayout::PictureSize(SceneLayout::SideRect(size(), left ? 0 : 1, 2).size()) *
           devicePixelRatioF();
  };
  const QSize frame =
      pair ? QSize(sideFrame(true).width() + sideFrame(false).width(), sideFrame(false).height())
           : SceneLayout::PictureSize(size()) * devicePixelRatioF();
  const auto plan = [points, speed, format = *format, frame](const TVideoLength& length) {
    return PlanVideo(points, speed, length, format, frame);
  };
  TVideoLength length = FVideoLength;
  if (!FServices->AskVideoLength(this, length, plan)) return;
  FVideoLength = length;
  const TVideoPlan chosen = plan(length);
  if (!chosen.Problem.isEmpty()) {
    Report(tr("The video was not written.\n%1").arg(chosen.Problem));
    return;
  }
  if (chosen.Seconds > LongVideoSeconds &&
      !FServices->Confirm(this, tr("Export Video"),
                          tr("The video will last %1: %2.\nWrite it?")
                              .arg(DurationText(chosen.Seconds), DescribeVideoPlan(chosen)))) {
    return;
  }
  TReplay replay = w.Current().FromStart();
  replay.SetSpeed(chosen.Speed);
  if (pair) {
    TReplay left = w.Side(1).FromStart();
    left.SetSpeed(chosen.Speed);
    FVideoExport = new TVideoExport(*FServices, std::move(left), std::move(replay), w.View(), size(),
                                    devicePixelRatioF(), fileName, this);
  } else {
    FVideoExport = new TVideoExport(*FServices, std::move(replay), w.View(), size(),
                                    devicePixelRatioF(), fileName, this);
  }
  FVideoProgress = FServices->ShowProgress(
      this, tr("Export Video"),
      tr("Writing %1: %2 frames")
          .arg(QFileInfo(fileName).fileName())
          .arg(FVideoExport->FrameCount()),
      FVideoExport->FrameCount(), [this] { CancelVideoExport(); });
  connect(FVideoExport, &TVideoExport::Progress, this, [this](qint64 done) {
    if (FVideoProgress) FVideoProgress->SetDone(done);
  });
  connect(FVideoExport, &TVideoExport::Finished, this, [this](const TVideoResult& result) {
    Handle([this, &result] { VideoExportFinished(result); });
  });
}

void TmainFrm::CancelVideoExport() {
  // The worker stops at its next frame and says so; until then no other video starts.
  FVideoExport->Cancel();
  FVideoProgress.reset();
}

void TmainFrm::VideoExportFinished(const TVideoResult& result) {
  FVideoExport->deleteLater();
  FVideoExport = nullptr;
  FVideoProgress.reset();
  if (!result.Cancelled && !result.Problem.isEmpty())
    Report(tr("The video was not written.\n%1").arg(result.Problem));
}

QImage TmainFrm::ScenePicture() {
  const auto picture = [this](int index) {
    const QString readout = index == 0 ? ReadoutOnScreen() : FSideViews[1].ReadoutShown;
    return SceneLayout::ComposePicture(SideRect(index).size(), devicePixelRatioF(),
                                       SideView(index).Scene->Picture(), readout,
                                       FWorkspace.View().Light);
  };
  if (FWorkspace.SideCount() == 1) return picture(0);
  return SceneLayout::JoinSides(picture(1), picture(0));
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

void TmainFrm::closeEvent(QCloseEvent* event) {
  if (FVideoExport) FVideoExport->Cancel();
  if (FPathExport) FPathExport->Cancel();
  QWidget::closeEvent(event);
}

void TmainFrm::FollowFrame() {
  // The minimum applies to the outer size.
  const QSize frame = frameGeometry().size() - size();
  setMinimumSize(KMinOuterWidth - frame.width(), KMinOuterHeight - frame.height());
  if (FCreated && isVisible()) Handle([this] { FormResize(this); });
}

// --- Aiming a run with the mouse ----------------------------------------------------------------

void TmainFrm::CreateAiming() {
  // The pointer's shape follows it over the table without a button held. The scene and its box
  // pass the mouse on to the window; the readout and the panel keep the arrow.
  setMouseTracking(true);
  CmdPanel->setCursor(Qt::ArrowCursor);
}

Aiming::TSceneFrame TmainFrm::AimFrame() const {
  return {SceneBox->geometry(), Scene->Canvas()};
}

void TmainFrm::mousePressEvent(QMouseEvent* event) {
  if (FAim.Active()) {
    // Another button during an aim ends it; the right one goes on to its menu.
    if (event->button() != Qt::LeftButton) EndAim();
    QWidget::mousePressEvent(event);
    return;
  }
  const TReplay& current = FWorkspace.Current();
  const std::optional<TVector2> runVelocity =
      current.State() == TReplayState::NoRun ? std::nullopt
                                             : std::optional<TVector2>(current.StartVelocity());
  if (event->button() != Qt::LeftButton ||
      !FAim.Press(AimFrame(), event->position(), runVelocity)) {
    QWidget::mousePressEvent(event);
    return;
  }
  qApp->installEventFilter(this);
  ShowAim();
}

void TmainFrm::mouseMoveEvent(QMouseEvent* event) {
  FollowPointer(event->position());
  if (!FAim.Active()) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  FAim.Move(AimFrame(), event->position(), event->modifiers().testFlag(Qt::ShiftModifier));
  ShowAim();
}

void TmainFrm::mouseReleaseEvent(QMouseEvent* event) {
  if (!FAim.Active() || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const TRunStart run = FAim.Release(AimFrame(), event->position(),
                                     event->modifiers().testFlag(Qt::ShiftModifier));
  EndAim();
  Handle([this, run] { NewRunFrom(run); });
}

bool TmainFrm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (FAim.Active() && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      if (type == QEvent::KeyPress) EndAim();
      return true;
    }
    if (key == Qt::Key_Shift) {
      FAim.SetSnap(AimFrame(), type == QEvent::KeyPress);
      ShowAim();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TmainFrm::ShowAim() {
  Scene->SetMarks(FAim.Preview(Scene->Canvas()));
  ShowReadout();
}

void TmainFrm::EndAim() {
  qApp->removeEventFilter(this);
  FAim.Cancel();
  Scene->SetMarks({});
  ShowReadout();
}

QString TmainFrm::ReadoutOnScreen() const {
  return FAim.Active() ? FAim.ReadoutText() : FSideViews[0].ReadoutShown;
}

void TmainFrm::FollowPointer(QPointF position) {
  const bool overTable = Aiming::StartAt(AimFrame(), position).has_value();
  if (overTable == FCrossShown) return;
  FCrossShown = overTable;
  if (overTable) {
    setCursor(Qt::CrossCursor);
  } else {
    unsetCursor();
  }
}
