#include "app/mainWin.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <new>

#include <xcb/xproto.h>

#include "app/SafeFileWrite.h"
#include "common/TessaryCommon.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"
#include "sim/PathCsv.h"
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
constexpr int KReadoutFontPixels = 11;
constexpr int KReadoutEveryFrames = 8;  // about four times a second at 30 ms a frame
const QPoint KReadoutPos(8, 4);
const QColor KReadoutColor(140, 140, 140);
// The name the application's error report gives a command that failed.
const char* const KCommandName = "commandName";

TGlimmButton2* MakeButton(QWidget* parent, const QString& caption, int left, int indent) {
  auto* button = new TGlimmButton2(parent);
  button->setGeometry(left, KButtonTop, KButtonWidth, KButtonHeight);
  button->setFont(TGlimmButton2::FontWithCellHeight(QFont(UiFontFamily())));
  button->SetCaption(caption);
  button->SetIndentSize(indent);
  button->setCursor(Qt::PointingHandCursor);
  button->setProperty(KCommandName, caption);
  return button;
}

void MakeBlack(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, Qt::black);
  widget->setPalette(pal);
}

}  // namespace

QString UiFontFamily() {
  static const QString family = [] {
    if (QFontDatabase::families().contains(QStringLiteral("Segoe UI"))) {
      return QStringLiteral("Segoe UI");
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return family;
}

TmainFrm::TmainFrm(std::unique_ptr<TWindowServices> services, QWidget* parent)
    : QWidget(parent), FServices(std::move(services)) {
  if (!FServices) FServices = std::make_unique<TDesktopServices>();
  setWindowTitle(QStringLiteral("Caromel"));
  setWindowIcon(QIcon(QStringLiteral(":/caromel/caromel.png")));
  MakeBlack(this);
  QFont windowFont(UiFontFamily());
  windowFont.setPixelSize(KWindowFontPixels);
  setFont(windowFont);
  CreateComponents();
  resize(KClientWidth, KClientHeight);
  setMinimumSize(KMinOuterWidth, KMinOuterHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  FormCreate();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TmainFrm::~TmainFrm() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TmainFrm::CreateComponents() {
  CreateScene();

  GLTimer = new QTimer(this);
  GLTimer->setInterval(KFrameInterval);
  GLTimer->setTimerType(Qt::PreciseTimer);
  GLTimer->setProperty(KCommandName, tr("Replay"));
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
  btnShowTrace->SetCheckable(true);
  btnShowTrace->SetDown(true);
  btnSetSpeed = MakeButton(CmdPanel, QStringLiteral("Set Speed..."), 286, 0);
  btnRun = MakeButton(CmdPanel, QStringLiteral("New Simulation"), 18, 16);
  QWidget::setTabOrder(btnShowTrace, btnSetSpeed);
  QWidget::setTabOrder(btnSetSpeed, btnRun);
  btnRun->setToolTip(tr("New Simulation (Ctrl+N)"));
  btnShowTrace->setToolTip(
      tr("Show Trace (Ctrl+T); V shows how often the ball visited each "
         "pixel instead"));
  btnSetSpeed->setToolTip(tr("Set Speed... (Ctrl+D); + and - double and halve it"));

  // The readout: grey text at the top left, one fixed height so that a new text repaints
  // only itself.
  lblReadout = new QLabel(this);
  QFont readoutFont(UiFontFamily());
  readoutFont.setPixelSize(KReadoutFontPixels);
  lblReadout->setFont(readoutFont);
  QPalette readoutPalette = lblReadout->palette();
  readoutPalette.setColor(QPalette::WindowText, KReadoutColor);
  readoutPalette.setColor(QPalette::Window, Qt::black);
  lblReadout->setPalette(readoutPalette);
  lblReadout->setAutoFillBackground(true);
  lblReadout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblReadout->setTextFormat(Qt::PlainText);
  lblReadout->setToolTip(
      tr("While paused: Left and Right step one point, Page Up and Page Down 1 %, Home and End "
         "go to the first and the last point; P resumes."));

  btnRun->SetOnClick([this](QObject* sender) { btnRunClick(sender); });
  btnShowTrace->SetOnClick([this](QObject* sender) { btnShowTraceClick(sender); });
  btnSetSpeed->SetOnClick([this](QObject* sender) { btnSetSpeedClick(sender); });
  CreateShortcuts();
}

void TmainFrm::CreateScene() {
  Scene = new TSceneView;
  // Clicks, hover and keys belong to the widgets: the scene only shows.
  Scene->setFlag(Qt::WindowTransparentForInput);
  Scene->setFlag(Qt::WindowDoesNotAcceptFocus);
  SceneBox = QWidget::createWindowContainer(Scene, this);
  SceneBox->setFocusPolicy(Qt::NoFocus);
  SceneBox->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TmainFrm::CreateShortcuts() {
  const auto bind = [this](QKeySequence keys, const QString& name, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setProperty(KCommandName, name);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_N), tr("New Simulation"), [this] { btnRunClick(btnRun); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_T), tr("Show Trace"),
       [this] { btnShowTraceClick(btnShowTrace); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), tr("Set Speed..."),
       [this] { btnSetSpeedClick(btnSetSpeed); });
  bind(QKeySequence(Qt::Key_P), tr("Pause"), [this] { TogglePause(); });
  bind(QKeySequence(Qt::Key_Plus), tr("Faster"), [this] { DoubleSpeed(); });
  bind(QKeySequence(Qt::Key_Equal), tr("Faster"), [this] { DoubleSpeed(); });  // + without Shift
  bind(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), tr("Faster"), [this] { DoubleSpeed(); });
  bind(QKeySequence(Qt::Key_Minus), tr("Slower"), [this] { HalveSpeed(); });
  bind(QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), tr("Slower"), [this] { HalveSpeed(); });
  bind(QKeySequence(Qt::Key_V), tr("Density View"), [this] { ToggleDensity(); });
  bind(QKeySequence(Qt::Key_Right), tr("Step"), [this] { StepBy(1); });
  bind(QKeySequence(Qt::Key_Left), tr("Step"), [this] { StepBy(-1); });
  bind(QKeySequence(Qt::Key_PageDown), tr("Step"), [this] { StepBy(TReplay::PageStep); });
  bind(QKeySequence(Qt::Key_PageUp), tr("Step"), [this] { StepBy(-TReplay::PageStep); });
  bind(QKeySequence(Qt::Key_Home), tr("Step"), [this] { StepTo(0); });
  bind(QKeySequence(Qt::Key_End), tr("Step"), [this] { StepTo(PathLength - 1); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), tr("Save Picture"), [this] { SaveScenePicture(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_E), tr("Export Path"), [this] { ExportPathCsv(); });
}

void TmainFrm::LayOut() {
  // The readout holds the strip above the scene; the scene fills what lies between it and
  // the panel. Where the table is tall enough to reach the strip or the panel, those cover it.
  const QFontMetrics metrics(lblReadout->font());
  // The readout takes the strip's whole width; a text too long for it is cut with an ellipsis.
  const int readoutWidth = std::max(0, width() - 2 * KReadoutPos.x());
  lblReadout->setGeometry(QRect(KReadoutPos, QSize(readoutWidth, metrics.height())));
  lblReadout->setText(metrics.elidedText(FReadoutShown, Qt::ElideRight, readoutWidth));
  const int sceneTop = lblReadout->geometry().bottom() + 1;
  SceneBox->setGeometry(0, sceneTop, width(), std::max(0, height() - KPanelHeight - sceneTop));
  CmdPanel->setGeometry(0, height() - KPanelHeight, width(), KPanelHeight);
  lblSimComplete->move(width() - KLabelRightMargin - lblSimComplete->width(), KLabelTop);
}

QSize TmainFrm::OuterSize() const {
  return frameGeometry().size();
}

void TmainFrm::FormCreate() {
  FReplay.SetSpeed(static_cast<std::int32_t>(DefaultSpeed));
  Scene->SetPath(nullptr, 0);
  FCreated = true;
  UpdateReadout();
}

void TmainFrm::FormResize(QObject* sender) {
  const QSize outer = OuterSize();
  Scene->SetView(outer.width(), outer.height(), KPanelHeight);
  if (GLTimer->isActive()) return;
  GLTimerTimer(sender);  // the replay stands still: this shows the current picture again
}

void TmainFrm::GLTimerTimer(QObject* /*sender*/) {
  const TTickResult tick = FReplay.Tick(AllPointsShown());
  Scene->SetShown(tick.Shown.First, tick.Shown.Last);
  if (tick.JustCompleted) ReplayCompleted();
  // Nobody reads a number that changes 33 times a second; a few updates a second keep the
  // readout's repaint out of the frame time. The final step always shows.
  if (++FFramesSinceReadout >= KReadoutEveryFrames || !GLTimer->isActive()) UpdateReadout();
}

void TmainFrm::ReplayCompleted() {
  lblSimComplete->show();
  SyncTimer();
}

bool TmainFrm::AllPointsShown() const {
  return btnShowTrace->Down() || Scene->Density();
}

void TmainFrm::ShowCurrent() {
  const TShownPoints shown = FReplay.Shown(AllPointsShown());
  Scene->SetShown(shown.First, shown.Last);
}

void TmainFrm::SyncTimer() {
  if (!FReplay.Ticking()) {
    GLTimer->stop();
  } else if (!GLTimer->isActive()) {
    GLTimer->start();
  }
}

void TmainFrm::btnRunClick(QObject* /*sender*/) {
  try {
    FServices->ReservePath(FReplay);
  } catch (const std::bad_alloc&) {
    FServices->ReportError(this, tr("There is not enough memory for a new simulation.\n"
                                    "The current one is kept."));
    return;
  }
  lblSimComplete->hide();
  GLTimer->stop();
  IntegratePath();
  UpdateReadout();
}

void TmainFrm::IntegratePath() {
  const std::uint32_t seed = UniformRandomState();
  FReplay.NewRun(
      seed, [] { return UniformRandom(); }, FNextRunChoice);
  FNextRunChoice = {};
  Scene->SetPath(FReplay.Path().data(), static_cast<std::int32_t>(FReplay.Path().size()));
  ShowCurrent();
  SyncTimer();
}

void TmainFrm::btnShowTraceClick(QObject* /*sender*/) {
  btnShowTrace->SetDown(!btnShowTrace->Down());
  ShowCurrent();  // a running replay would pick it up with the next frame; show it now anyway
}

void TmainFrm::btnSetSpeedClick(QObject* /*sender*/) {
  QString text = QString::number(FReplay.Speed());
  FServices->QuerySpeed(this, text);  // after Cancel, text still holds the current speed
  std::int32_t value = 0;
  if (TryTextToInt32(text.toStdString(), value)) {
    FReplay.SetSpeed(value);
    UpdateReadout();
  } else {
    FServices->Beep();
  }
}

void TmainFrm::TogglePause() {
  FReplay.TogglePause();
  SyncTimer();
  UpdateReadout();
}

void TmainFrm::StepBy(std::int64_t delta) {
  if (!FReplay.StepBy(delta)) return;
  lblSimComplete->hide();  // taken back from the end: paused, no longer complete
  ShowCurrent();
  UpdateReadout();
}

void TmainFrm::StepTo(std::int64_t index) {
  StepBy(index - FReplay.Cursor().Pos());
}

void TmainFrm::ToggleDensity() {
  Scene->SetDensity(!Scene->Density());
  ShowCurrent();
}

void TmainFrm::DoubleSpeed() {
  FReplay.DoubleSpeed();
  UpdateReadout();
}

void TmainFrm::HalveSpeed() {
  FReplay.HalveSpeed();
  UpdateReadout();
}

QString TmainFrm::ReadoutText() const {
  return QString::fromStdString(FReplay.ReadoutText());
}

void TmainFrm::UpdateReadout() {
  FFramesSinceReadout = 0;
  const QString text = ReadoutText();
  if (FReadoutShown == text) return;
  FReadoutShown = text;
  lblReadout->setText(
      lblReadout->fontMetrics().elidedText(text, Qt::ElideRight, lblReadout->width()));
}

void TmainFrm::SaveScenePicture() {
  const QString fileName = FServices->AskSaveFileName(
      this, tr("Save Picture"), QStringLiteral("caromel.png"), tr("PNG images (*.png)"));
  if (fileName.isEmpty()) return;
  const QString problem = WriteScenePicture(fileName);
  if (!problem.isEmpty())
    FServices->ReportError(this, tr("The picture was not saved.\n%1").arg(problem));
}

void TmainFrm::ExportPathCsv() {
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

QImage TmainFrm::ScenePicture() {
  const qreal dpr = devicePixelRatioF();
  const QSize size(width(), std::max(1, height() - KPanelHeight));
  QImage picture(size * dpr, QImage::Format_RGB32);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  Scene->RenderNow();
  painter.drawImage(SceneBox->pos(), Scene->grabFramebuffer());
  lblReadout->render(&painter, lblReadout->pos(), QRegion(), QWidget::DrawChildren);
  painter.end();
  return picture;
}

QString TmainFrm::WriteScenePicture(const QString& fileName) {
  const QImage picture = ScenePicture();
  return SaveWith(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}

QString TmainFrm::WritePathCsv(const QString& fileName) {
  std::string text;
  FormatPathCsv(FReplay.Path(), text);
  return SaveWith(fileName, [&](QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
  });
}

QString TmainFrm::SaveWith(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
  return WriteFileSafely(fileName, write);
}

void TmainFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
  if (FCreated && isVisible()) FormResize(this);
}

void TmainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first showing sets the view and draws the opening frame before anything else.
  LayOut();
  FollowFrame();
}

void TmainFrm::FollowFrame() {
  FFramePending = false;
  // The minimum applies to the outer size.
  const QSize frame = frameGeometry().size() - size();
  setMinimumSize(KMinOuterWidth - frame.width(), KMinOuterHeight - frame.height());
  if (FCreated && isVisible()) FormResize(this);
}

bool TmainFrm::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || internalWinId() == 0) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  xcb_window_t window = XCB_WINDOW_NONE;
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
  if (window != internalWinId() || FFramePending) return false;
  // Qt reads the frame anew once it has handled this event itself: look after it, once for
  // a burst of events.
  FFramePending = true;
  QMetaObject::invokeMethod(this, &TmainFrm::FollowFrame, Qt::QueuedConnection);
  return false;
}
