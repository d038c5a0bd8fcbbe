#include "app/mainWin.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImageWriter>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <new>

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
constexpr int KMaxSpeedText = 255;
constexpr int KReadoutFontPixels = 11;
constexpr int KReadoutEveryFrames = 8;  // about four times a second at 30 ms a frame
const QPoint KReadoutPos(8, 4);
const QColor KReadoutColor(140, 140, 140);

TGlimmButton2* MakeButton(QWidget* parent, const QString& caption, int left, int indent) {
  auto* button = new TGlimmButton2(parent);
  button->setGeometry(left, KButtonTop, KButtonWidth, KButtonHeight);
  button->setFont(TGlimmButton2::FontWithCellHeight(QFont(UiFontFamily())));
  button->SetCaption(caption);
  button->SetIndentSize(indent);
  button->setCursor(Qt::PointingHandCursor);
  return button;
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

TmainFrm::TmainFrm(QWidget* parent) : QWidget(parent) {
  Beep = [] { QApplication::beep(); };
  setWindowTitle(QStringLiteral("Caromel"));
  setWindowIcon(QIcon(QStringLiteral(":/caromel/caromel.png")));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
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
}

TmainFrm::~TmainFrm() = default;

void TmainFrm::CreateComponents() {
  Scene = new TSceneView(this);
  Scene->setFocusPolicy(Qt::NoFocus);

  GLTimer = new QTimer(this);
  GLTimer->setInterval(KFrameInterval);
  GLTimer->setTimerType(Qt::PreciseTimer);
  connect(GLTimer, &QTimer::timeout, this, [this] { GLTimerTimer(GLTimer); });

  CmdPanel = new QWidget(this);
  CmdPanel->setObjectName(QStringLiteral("CmdPanel"));
  CmdPanel->setAutoFillBackground(true);
  QPalette panelPalette = CmdPanel->palette();
  panelPalette.setColor(QPalette::Window, Qt::black);
  CmdPanel->setPalette(panelPalette);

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
  btnShowTrace->SetDown(true);
  btnSetSpeed = MakeButton(CmdPanel, QStringLiteral("Set Speed..."), 286, 0);
  btnRun = MakeButton(CmdPanel, QStringLiteral("New Simulation"), 18, 16);
  QWidget::setTabOrder(btnShowTrace, btnSetSpeed);
  QWidget::setTabOrder(btnSetSpeed, btnRun);
  btnRun->setToolTip(tr("New Simulation (Ctrl+N)"));
  btnShowTrace->setToolTip(tr("Show Trace (Ctrl+T)"));
  btnSetSpeed->setToolTip(tr("Set Speed... (Ctrl+D); + and - double and halve it"));

  // The readout is drawn by the scene in the strip above the table, apart from the trace.
  FReadoutFont = QFont(UiFontFamily());
  FReadoutFont.setPixelSize(KReadoutFontPixels);
  const QFontMetrics readoutMetrics(FReadoutFont);
  // One fixed size, wide enough for the longest text.
  FReadoutSize = QSize(readoutMetrics.horizontalAdvance(QStringLiteral(
                           "step 1000000 of 1000000 (100.0%)   speed 1000000   seed 0xffffffff   "
                           "paused")) +
                           8,
                       readoutMetrics.height());

  btnRun->SetOnClick([this](QObject* sender) { btnRunClick(sender); });
  btnShowTrace->SetOnClick([this](QObject* sender) { btnShowTraceClick(sender); });
  btnSetSpeed->SetOnClick([this](QObject* sender) { btnSetSpeedClick(sender); });
  connect(Scene, &TSceneView::Completed, this, &TmainFrm::ReplayCompleted);
  CreateShortcuts();
}

void TmainFrm::CreateShortcuts() {
  const auto bind = [this](QKeySequence keys, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { btnRunClick(btnRun); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { btnShowTraceClick(btnShowTrace); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { btnSetSpeedClick(btnSetSpeed); });
  bind(QKeySequence(Qt::Key_P), [this] { TogglePause(); });
  bind(QKeySequence(Qt::Key_Plus), [this] { DoubleSpeed(); });
  bind(QKeySequence(Qt::Key_Equal), [this] { DoubleSpeed(); });  // + without Shift
  bind(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), [this] { DoubleSpeed(); });
  bind(QKeySequence(Qt::Key_Minus), [this] { HalveSpeed(); });
  bind(QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), [this] { HalveSpeed(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveScenePicture(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { ExportPathCsv(); });
}

void TmainFrm::LayOut() {
  Scene->setGeometry(rect());
  CmdPanel->setGeometry(0, height() - KPanelHeight, width(), KPanelHeight);
  lblSimComplete->move(width() - KLabelRightMargin - lblSimComplete->width(), KLabelTop);
  CmdPanel->raise();
}

void TmainFrm::FormCreate() {
  Scene->SetPath(&FPath);
  Scene->SetCursor(&FCursor);
  FCursor.Reset();
  FCursor.SetSpeed(static_cast<std::int32_t>(DefaultSpeed));
  FCreated = true;
  UpdateReadout();
}

void TmainFrm::FormResize(QObject* sender) {
  const QRect outer = frameGeometry();
  Scene->SetView(outer.width(), outer.height());
  if (GLTimer->isActive()) return;
  if (FPaused) {
    Scene->ShowCurrent(btnShowTrace->Down());  // a pause holds the replay where it is
    return;
  }
  GLTimerTimer(sender);
}

void TmainFrm::GLTimerTimer(QObject* /*sender*/) {
  Scene->Frame(btnShowTrace->Down());
  // Nobody reads a number that changes 33 times a second; a few updates a second keep the
  // readout's repaint out of the frame time. The final step always shows.
  if (++FFramesSinceReadout >= KReadoutEveryFrames || !GLTimer->isActive()) UpdateReadout();
}

void TmainFrm::ReplayCompleted() {
  // Only a replay of a real path has anything to complete; the empty table says nothing.
  if (!FPath.empty()) lblSimComplete->show();
  GLTimer->stop();
}

void TmainFrm::btnRunClick(QObject* /*sender*/) {
  try {
    ReservePath();
  } catch (const std::bad_alloc&) {
    ReportError(
        tr("There is not enough memory for a new simulation.\n"
           "The current one is kept."));
    return;
  }
  lblSimComplete->hide();
  GLTimer->stop();
  FPaused = false;
  FCursor.Reset();
  IntegratePath();
  UpdateReadout();
}

void TmainFrm::IntegratePath() {
  FRunSeed = UniformRandomState();
  FHasRun = true;
  ::IntegratePath(FPath, FVelocity, [] { return UniformRandom(); });
  Scene->SetPath(&FPath);
  GLTimer->start();
}

void TmainFrm::btnShowTraceClick(QObject* /*sender*/) {
  btnShowTrace->SetDown(!btnShowTrace->Down());
  // While a replay runs the next frame picks the change up; otherwise show it now.
  if (!GLTimer->isActive()) Scene->ShowCurrent(btnShowTrace->Down());
}

void TmainFrm::btnSetSpeedClick(QObject* /*sender*/) {
  QString text = QString::number(FCursor.Speed());
  QuerySpeed(text);  // after Cancel, text still holds the current speed
  std::int32_t value = 0;
  if (TryTextToInt32(text.toStdString(), value)) {
    FCursor.SetSpeed(value);
    UpdateReadout();
  } else {
    Beep();
  }
}

void TmainFrm::TogglePause() {
  if (FPaused) {
    FPaused = false;
    GLTimer->start();
  } else if (GLTimer->isActive()) {
    GLTimer->stop();
    FPaused = true;
  }
  UpdateReadout();
}

void TmainFrm::DoubleSpeed() {
  const auto speed = static_cast<std::int32_t>(FCursor.Speed());
  FCursor.SetSpeed(speed == 0 ? 1 : (speed >= MaxSpeed / 2 ? MaxSpeed : speed * 2));
  UpdateReadout();
}

void TmainFrm::HalveSpeed() {
  FCursor.SetSpeed(static_cast<std::int32_t>(FCursor.Speed() / 2));
  UpdateReadout();
}

QString TmainFrm::ReadoutText() const {
  const QString speed = tr("speed %1").arg(FCursor.Speed());
  if (!FHasRun) return speed;
  const std::int64_t step = std::max<std::int64_t>(FCursor.Pos(), 0);
  const double percent = 100.0 * static_cast<double>(step) / (PathLength - 1);
  QStringList parts{tr("step %1 of %2 (%3%)").arg(step).arg(PathLength).arg(percent, 0, 'f', 1),
                    speed, tr("seed 0x%1").arg(FRunSeed, 8, 16, QLatin1Char('0'))};
  if (FPaused) parts << tr("paused");
  return parts.join(QStringLiteral("   "));
}

void TmainFrm::UpdateReadout() {
  FFramesSinceReadout = 0;
  const QString text = ReadoutText();
  if (FReadoutShown == text) return;
  FReadoutShown = text;
  const qreal dpr = devicePixelRatioF();
  QImage picture(FReadoutSize * dpr, QImage::Format_RGB32);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  painter.setFont(FReadoutFont);
  painter.setPen(KReadoutColor);
  painter.drawText(QRect(QPoint(0, 0), FReadoutSize), Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.end();
  Scene->SetOverlay(picture, KReadoutPos);
}

void TmainFrm::SaveScenePicture() {
  const QString fileName =
      AskSaveFileName(tr("Save Picture"), QStringLiteral("caromel.png"), tr("PNG images (*.png)"));
  if (fileName.isEmpty()) return;
  const QString problem = WriteScenePicture(fileName);
  if (!problem.isEmpty()) ReportError(tr("The picture was not saved.\n%1").arg(problem));
}

void TmainFrm::ExportPathCsv() {
  if (FPath.empty()) {
    ReportError(tr("There is no path to export yet: run \"New Simulation\" first."));
    return;
  }
  const QString fileName = AskSaveFileName(tr("Export Path"), QStringLiteral("caromel-path.csv"),
                                           tr("CSV files (*.csv)"));
  if (fileName.isEmpty()) return;
  const QString problem = WritePathCsv(fileName);
  if (!problem.isEmpty()) ReportError(tr("The path was not exported.\n%1").arg(problem));
}

QString TmainFrm::WriteScenePicture(const QString& fileName) {
  const QImage picture = Scene->grabFramebuffer();
  return SaveWith(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}

QString TmainFrm::WritePathCsv(const QString& fileName) {
  std::string text;
  FormatPathCsv(FPath, text);
  return SaveWith(fileName, [&](QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
  });
}

QString TmainFrm::SaveWith(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
  return WriteFileSafely(fileName, write);
}

QString TmainFrm::AskSaveFileName(const QString& caption, const QString& suggested,
                                  const QString& filter) {
  return QFileDialog::getSaveFileName(this, caption, QDir::home().filePath(suggested), filter);
}

bool TmainFrm::QuerySpeed(QString& text) {
  QInputDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Ball Speed"));
  dialog.setLabelText(
      QStringLiteral("Please enter ball speed as an integer between 0 and 1000000:"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(text);
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMaxLength(KMaxSpeedText);
    edit->selectAll();
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.textValue();
  return true;
}

void TmainFrm::ReservePath() {
  FPath.reserve(PathLength);
}

void TmainFrm::ReportError(const QString& text) {
  QMessageBox::critical(this, QStringLiteral("Caromel"), text);
}

void TmainFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
  if (FCreated && isVisible()) FormResize(this);
}

void TmainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The minimum applies to the outer size; the frame is known once the window is shown.
  const QSize frame = frameGeometry().size() - size();
  setMinimumSize(KMinOuterWidth - frame.width(), KMinOuterHeight - frame.height());
  // The first showing sets the view and draws the opening frame before anything else.
  LayOut();
  FormResize(this);
}
