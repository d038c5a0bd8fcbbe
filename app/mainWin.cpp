#include "app/mainWin.h"

#include <QApplication>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <new>

#include "common/TessaryCommon.h"
#include "controls/GlimmButton2.h"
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
constexpr int KMaxSpeedText = 255;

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

  btnRun->SetOnClick([this](QObject* sender) { btnRunClick(sender); });
  btnShowTrace->SetOnClick([this](QObject* sender) { btnShowTraceClick(sender); });
  btnSetSpeed->SetOnClick([this](QObject* sender) { btnSetSpeedClick(sender); });
  connect(Scene, &TSceneView::Completed, this, &TmainFrm::ReplayCompleted);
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
}

void TmainFrm::FormResize(QObject* sender) {
  const QRect outer = frameGeometry();
  Scene->SetView(outer.width(), outer.height());
  if (GLTimer->isActive()) return;
  GLTimerTimer(sender);
}

void TmainFrm::GLTimerTimer(QObject* /*sender*/) { Scene->Frame(btnShowTrace->Down()); }

void TmainFrm::ReplayCompleted() {
  // Only a replay of a real path has anything to complete; the empty table says nothing.
  if (!FPath.empty()) lblSimComplete->show();
  GLTimer->stop();
}

void TmainFrm::btnRunClick(QObject* /*sender*/) {
  try {
    ReservePath();
  } catch (const std::bad_alloc&) {
    ReportError(tr("There is not enough memory for a new simulation.\n"
                   "The current one is kept."));
    return;
  }
  lblSimComplete->hide();
  GLTimer->stop();
  FCursor.Reset();
  IntegratePath();
}

void TmainFrm::IntegratePath() {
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
  } else {
    Beep();
  }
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

void TmainFrm::ReservePath() { FPath.reserve(PathLength); }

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
