/*
 * Builds the panel of three buttons and the four labels that share the space to their right. The
 * Show methods only record a text or a flag and then call ShowLabels, the one place that decides
 * which labels are visible. A notice goes before the map's progress, and that before the making's.
 * PlaceIn sets the panel's size and then has FitComplete choose the completion label's font, whose
 * outcome ShowLabels also takes into account. Bind keeps a button in step with its action.
 */
#include "app/window/CommandPanel.h"

#include <QAccessible>
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "app/startup/CaromelApplication.h"
#include "app/startup/WindowSize.h"
#include "app/window/Commands.h"
#include "app/workspace/SceneLayout.h"
#include "common/TessaryCommon.h"
#include "controls/GlimmButton2.h"
#include "controls/GlimmButtonAccessible.h"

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
// The size tried first; its one-line height is also the height of the three other labels.
constexpr int KLabelFontPixels = 27;
// The smallest the label may get at narrow sizes: the readout's size.
constexpr int KLabelSmallestPixels = 11;
// Room kept free above and below a label of two lines.
constexpr int KLabelPadding = 2;

// The parent owns the button. Top and size are the same for the whole row, so only the left edge
// and the caption's indent vary.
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

TCommandPanel::TCommandPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CmdPanel"));
  // Makes Qt paint the panel with the palette's Window colour, which is set to black below.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setCursor(Qt::ArrowCursor);

  // Screen readers see each button as a push button with its caption and a Press action.
  TGlimmButtonAccessible::InstallFactory();
  lblSimComplete = new QLabel(QStringLiteral("Simulation complete."), this);
  QPalette labelPalette = lblSimComplete->palette();
  labelPalette.setColor(QPalette::WindowText, Qt::white);
  labelPalette.setColor(QPalette::Window, Qt::black);
  lblSimComplete->setPalette(labelPalette);
  lblSimComplete->setAutoFillBackground(true);
  // Set once from the unbroken text; FitComplete may later put a line break into the visible text,
  // and the spoken name stays as it is here.
  lblSimComplete->setAccessibleName(lblSimComplete->text());
  lblSimComplete->hide();

  btnShowTrace = MakeButton(this, QStringLiteral("Show Trace"), 152, 0);
  btnSetSpeed = MakeButton(this, QStringLiteral("Set Speed..."), 286, 0);
  btnRun = MakeButton(this, QStringLiteral("New Simulation"), 18, 16);
  // Tab goes from Show Trace to Set Speed and then to New Simulation, although that button stands
  // leftmost.
  QWidget::setTabOrder(btnShowTrace, btnSetSpeed);
  QWidget::setTabOrder(btnSetSpeed, btnRun);

  // While a long path is being made: how far, where "Simulation complete." goes once it is
  // all made and shown.
  lblMaking = new QLabel(this);
  lblMaking->setFont(SceneLayout::ReadoutFont());
  QPalette makingPalette = lblMaking->palette();
  makingPalette.setColor(QPalette::WindowText, SceneLayout::ReadoutColour);
  lblMaking->setPalette(makingPalette);
  lblMaking->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblMaking->setTextFormat(Qt::PlainText);
  lblMaking->hide();
  // The coverage map's progress, where the making's stands.
  lblMap = new QLabel(this);
  lblMap->setObjectName(QStringLiteral("CoverageMapProgress"));
  lblMap->setFont(SceneLayout::ReadoutFont());
  lblMap->setPalette(makingPalette);
  lblMap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblMap->setTextFormat(Qt::PlainText);
  lblMap->hide();
  // Where the last export is said for a few seconds: white, as the label it stands in for.
  lblNotice = new QLabel(this);
  lblNotice->setFont(SceneLayout::ReadoutFont());
  lblNotice->setPalette(labelPalette);
  lblNotice->setAutoFillBackground(true);
  lblNotice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblNotice->setTextFormat(Qt::PlainText);
  lblNotice->hide();
  NoticeTimer = new QTimer(this);
  NoticeTimer->setSingleShot(true);
  NoticeTimer->setInterval(NoticeMilliseconds);
  connect(NoticeTimer, &QTimer::timeout, this, [this] {
    // ShowLabels takes an empty text to mean that there is no notice, so clearing it brings back
    // whichever label is due.
    lblNotice->clear();
    ShowLabels();
  });
  // Comes last because it ends in ShowLabels, which uses all four labels.
  FitComplete();
}

void TCommandPanel::ShowNotice(const QString& text) {
  lblNotice->setText(text);
  lblNotice->setAccessibleName(text);
  // Starting a running timer begins its interval again, so a later notice gets its full time
  // rather than the rest of the earlier one's.
  NoticeTimer->start();
  // Before the alert, so that the label is already visible when a screen reader is told of it.
  ShowLabels();
  QAccessibleEvent alert(lblNotice, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void TCommandPanel::ShowLabels() {
  const bool notice = !lblNotice->text().isEmpty();
  const bool map = !lblMap->text().isEmpty();
  lblNotice->setVisible(notice);
  lblMap->setVisible(map && !notice);
  lblMaking->setVisible(FMaking && !map);
  // Needs the end of the run, a size that fits, and neither a notice nor a map in the same place.
  lblSimComplete->setVisible(FComplete && FFits && !notice && !map);
}

// The action holds the state and the button mirrors it: a click only triggers the action, and the
// action's changed signal then updates the button.
void TCommandPanel::Bind(TGlimmButton2* button, QAction* action) {
  button->setProperty(KCommandNameProperty, action->text());
  button->SetCheckable(action->isCheckable());
  // The raw pointer is kept in the handler, so the action must live as long as the button can be
  // clicked.
  button->SetOnClick([action](QObject*) { action->trigger(); });
  const auto follow = [button, action] {
    button->SetEnabled(action->isEnabled());
    if (action->isCheckable()) button->SetDown(action->isChecked());
    button->setToolTip(action->toolTip());
  };
  // With the button as context, Qt drops the connection when the button is destroyed, so follow
  // never runs on a dead button.
  connect(action, &QAction::changed, button, follow);
  // Run once by hand, since the signal reports only later changes.
  follow();
}

void TCommandPanel::PlaceIn(int width, int height) {
  // Must precede FitComplete, which measures the room from the panel's own width.
  setGeometry(0, height - SceneLayout::PanelHeight, width, SceneLayout::PanelHeight);
  FitComplete();
  const int makingRight = width - KLabelRightMargin;
  QFont designed(UiFontFamily());
  designed.setPixelSize(KLabelFontPixels);
  // The width is held at 0 or more, since a narrow window can put the right edge left of the
  // buttons' end.
  lblMaking->setGeometry(KButtonLeftEnd, KLabelTop, std::max(0, makingRight - KButtonLeftEnd),
                         QFontMetrics(designed).height());
  lblMap->setGeometry(lblMaking->geometry());
  lblNotice->setGeometry(lblMaking->geometry());
}

void TCommandPanel::FitComplete() {
  // Buttons and gap end at 286 + 128 + 12 = 426. At the designed width the right edge is at 771,
  // which leaves 345 for a label 251 wide; a window 200 narrower leaves 145. A negative room fits
  // nothing, and the label stays hidden.
  const int room = width() - KLabelRightMargin - KButtonLeftEnd;
  const QString text = QStringLiteral("Simulation complete.");
  const QString broken = QStringLiteral("Simulation\ncomplete.");
  QFont font(UiFontFamily());
  FFits = false;
  // Goes from the largest size down and tries one line before two at each, so a larger broken
  // label is preferred to a smaller unbroken one. FFits ends the outer loop.
  for (int pixels = KLabelFontPixels; pixels >= KLabelSmallestPixels && !FFits; --pixels) {
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    for (const QString& lines : {text, broken}) {
      const QSize size = metrics.size(0, lines);
      const bool twoLines = lines.contains(u'\n');
      if (size.width() > room ||
          (twoLines && size.height() > SceneLayout::PanelHeight - 2 * KLabelPadding))
        continue;
      lblSimComplete->setFont(font);
      lblSimComplete->setText(lines);
      // The move below places the label by its right edge, so its width must already match the new
      // font and text.
      lblSimComplete->adjustSize();
      const int top = twoLines ? (SceneLayout::PanelHeight - size.height()) / 2 : KLabelTop;
      lblSimComplete->move(width() - KLabelRightMargin - lblSimComplete->width(), top);
      FFits = true;
      break;
    }
  }
  ShowLabels();
}

void TCommandPanel::ShowComplete(bool complete) {
  FComplete = complete;
  ShowLabels();
}

void TCommandPanel::ShowMaking(const QString& text) {
  // Repeated reports of the same text stop here. FMaking stays right, because it depends on
  // nothing but the text.
  if (lblMaking->text() == text) return;
  lblMaking->setText(text);
  lblMaking->setAccessibleName(text);
  FMaking = !text.isEmpty();
  ShowLabels();
}

void TCommandPanel::ShowMapProgress(const QString& text) {
  // An empty text ends the map's turn, and ShowLabels then lets the making or completion label
  // return.
  if (lblMap->text() == text) return;
  lblMap->setText(text);
  lblMap->setAccessibleName(text);
  ShowLabels();
}
