#include "controls/GlimmButton2.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <algorithm>
#include <cmath>


namespace {

QColor ToQColor(TColor c) {
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// ceil(value / 2) in integers, for either sign.
int CeilHalf(int value) {
  return value / 2 + (value % 2 > 0 ? 1 : 0);
}

// Tells assistive technology which of the button's states changed; Qt drops it while none
// listens.
void AnnounceStateChange(QObject* button, void (*mark)(QAccessible::State&)) {
  QAccessible::State changed;
  mark(changed);
  QAccessibleStateChangeEvent event(button, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

TGlimmButton2::TGlimmButton2(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel from the image, so Qt need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Hover starts with the first move over the button, so moves without a button pressed count.
  setMouseTracking(true);
  // Tab reaches the button; a press takes the focus in HandlePress, and only when enabled.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  resize(sizeHint());
  // The face is still black here, so the caption is white; it is not recomputed later.
  FFontColor = IsDarkColor(FBodyColor) ? clWhite : clBlack;
  setFont(FontWithCellHeight(font()));

  FReclickTimer = new QTimer(this);
  FReclickTimer->setObjectName(QStringLiteral("reclickTimer"));
  FReclickTimer->setInterval(FReclickInterval);
  connect(FReclickTimer, &QTimer::timeout, this, &TGlimmButton2::ReclickTick);

  FGlowTimer = new QTimer(this);
  FGlowTimer->setObjectName(QStringLiteral("glowTimer"));
  FGlowTimer->setInterval(KGlowInterval);
  connect(FGlowTimer, &QTimer::timeout, this, &TGlimmButton2::GlowTick);
  FGlowTimer->start();
}

TGlimmButton2::~TGlimmButton2() {
  delete FGlowTimer;
  delete FReclickTimer;
}

QFont TGlimmButton2::FontWithCellHeight(QFont base, int cellHeight) {
  // The cell height grows with the pixel size but not in proportion, and differs between
  // families, so search for the size instead of computing it.
  const int limit = std::max(1, cellHeight);
  int size = limit;
  base.setPixelSize(size);
  while (size > 1 && QFontMetrics(base).height() > limit) base.setPixelSize(--size);
  for (QFont larger = base; size < 4 * limit; ++size) {
    larger.setPixelSize(size + 1);
    if (QFontMetrics(larger).height() > limit) break;
    base = larger;
  }
  return base;
}

// --- Properties ----------------------------------------------------------------------------

void TGlimmButton2::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  PaintFace();
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void TGlimmButton2::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  PaintFace();
  AnnounceStateChange(this, [](QAccessible::State& s) { s.disabled = true; });
}

void TGlimmButton2::SetDown(bool value) {
  if (value == FDown) return;
  FDown = value;
  PaintFace();
  if (FCheckable) AnnounceStateChange(this, [](QAccessible::State& s) { s.checked = true; });
}

void TGlimmButton2::SetCheckable(bool value) {
  if (value == FCheckable) return;
  FCheckable = value;
  AnnounceStateChange(this, [](QAccessible::State& s) { s.checkable = s.checked = true; });
}

void TGlimmButton2::SetBorderColor(TColor value) {
  if (value == FBorderColor) return;
  FBorderColor = value;
  PaintFace();
}

void TGlimmButton2::SetBorderWidth(int value) {
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  FHalfBorder = CeilHalf(value);
  PaintFace();
}

void TGlimmButton2::SetIndentSize(int value) {
  if (value == FIndentSize) return;
  FIndentSize = value;
  PaintFace();
}

void TGlimmButton2::SetBarSize(int value) {
  if (value == FBarSize) return;
  FBarSize = value;
  PaintFace();
}

void TGlimmButton2::SetReclickInterval(int value) {
  if (value == FReclickInterval) return;
  FReclickInterval = value;
  FReclickTimer->setInterval(std::max(0, value));
}

void TGlimmButton2::SetReclicking(bool value) {
  if (value == FReclicking) return;
  FReclicking = value;
}

TColor TGlimmButton2::BackgroundColor() const {
  const QColor c = window()->palette().color(QPalette::Window);
  return PackColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()));
}

// --- Colours and painting ------------------------------------------------------------------

void TGlimmButton2::UpdateColors(int hueShift) {
  TRGBVec rgb;
  ColorToRGBVec(FBorderColor, rgb);
  THSLVec hsl;
  RGBToHSL(rgb, hsl);
  // The hue is truncated before the shift, so the default colour's 225.17 becomes 225.
  hsl.H = (static_cast<int>(std::trunc(hsl.H)) + hueShift) % 360;
  if (!FEnabled) hsl.S = 0.0;
  HSLToRGB(hsl, rgb);
  FEdgeColor = RGBVecToColor(rgb);

  hsl.L = std::abs(std::sin(FPhase)) * (hsl.L * 0.2);
  HSLToRGB(hsl, rgb);
  FBodyColor = RGBVecToColor(rgb);

  hsl.L = hsl.L * 2.0;
  HSLToRGB(hsl, rgb);
  FHotColor = RGBVecToColor(rgb);
}

void TGlimmButton2::PaintFace() {
  ++FPaintCount;
  BeginUpdate();
  DrawFace();
  EndUpdate();
}

void TGlimmButton2::EndUpdate() {
  --FUpdateLock;
  FlushBuffer();
}

void TGlimmButton2::DrawFace() {
  UpdateColors(FDown ? 180 : 0);
  if (FBuffer.deviceIndependentSize() != QSizeF(size()) ||
      FBuffer.devicePixelRatio() != devicePixelRatioF()) {
    ResizeBuffer();
  }
  if (FBuffer.isNull()) return;

  const int w = width();
  const int h = height();
  const int half = FHalfBorder;
  QPainter painter(&FBuffer);
  painter.fillRect(rect(), ToQColor(BackgroundColor()));

  // Width 0 is Qt's one-pixel cosmetic pen. Mitred joins keep the outline's corners square.
  QPen pen(ToQColor(FEdgeColor));
  pen.setWidth(std::max(0, FBorderWidth));
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(ToQColor(FaceColor()));
  const QPoint outline[] = {{half, half},
                            {w - half, half},
                            {w - half, h - half},
                            {FIndentSize, h - half},
                            {half, h - FIndentSize}};
  painter.drawPolygon(outline, 5);

  DrawCaption(painter);
  if (FBarSize > 0) painter.fillRect(QRect(0, 0, w, FBarSize), ToQColor(FEdgeColor));
}

void TGlimmButton2::DrawCaption(QPainter& painter) {
  painter.setFont(font());
  const QFontMetrics metrics = painter.fontMetrics();
  const int x = (width() - metrics.horizontalAdvance(FCaption)) / 2;
  const int y = (height() - metrics.height()) / 2;
  painter.setPen(ToQColor(FFontColor));
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(ToQColor(FaceColor()));
  painter.drawText(QPoint(x, y + metrics.ascent()), FCaption);
}

void TGlimmButton2::ResizeBuffer() {
  // At the screen's own resolution, so that captions and edges stay sharp on dense screens.
  const qreal ratio = devicePixelRatioF();
  FBuffer = size().isEmpty() ? QImage() : QImage(size() * ratio, QImage::Format_RGB32);
  FBuffer.setDevicePixelRatio(ratio);
}

void TGlimmButton2::FlushBuffer() {
  if (FUpdateLock > 0) return;
  // Synchronous, so the screen never lags the button's state; Qt skips it while hidden.
  repaint();
}

// --- Timers --------------------------------------------------------------------------------

void TGlimmButton2::GlowTick() {
  FPhase += KGlowStep;
  // The restart falls where |sin| is nearly 0, so the pulse carries on without a jump.
  if (FPhase >= KPhaseLimit) FPhase = 0.0;
  PaintFace();
}

void TGlimmButton2::ReclickTick() {
  if (FOnDepressed) FOnDepressed(this);
}

// --- Mouse -----------------------------------------------------------------------------------

void TGlimmButton2::HandleClick() {
  if (FOnClick && FEnabled) FOnClick(this);
}

void TGlimmButton2::HandlePress(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  if (!FEnabled) return;
  if ((focusPolicy() & Qt::TabFocus) && isEnabled() && isVisible()) {
    setFocus(Qt::MouseFocusReason);
  }
  if (FReclicking) FReclickTimer->start();
}

void TGlimmButton2::HandleMove(Qt::KeyboardModifiers, QPoint) {
  if (!FEnabled || FHot) return;
  FHot = true;
  PaintFace();
}

void TGlimmButton2::HandleRelease(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
  FReclickTimer->stop();
}

void TGlimmButton2::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) FClickArmed = true;
  HandlePress(e->button(), e->modifiers(), e->position().toPoint());
}

void TGlimmButton2::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double-click behaves as a press but can never become a click.
  if (e->button() == Qt::LeftButton) FClickArmed = false;
  HandlePress(e->button(), e->modifiers(), e->position().toPoint());
}

void TGlimmButton2::mouseMoveEvent(QMouseEvent* e) {
  HandleMove(e->modifiers(), e->position().toPoint());
}

void TGlimmButton2::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const bool click = e->button() == Qt::LeftButton && FClickArmed && rect().contains(pos);
  if (e->button() == Qt::LeftButton) FClickArmed = false;
  HandleRelease(e->button(), e->modifiers(), pos);
  if (click) HandleClick();
}

// --- Other events ----------------------------------------------------------------------------

bool TGlimmButton2::event(QEvent* e) {
  if (e->type() != WM_SETBORDERCOLOR) return QWidget::event(e);
  if (const auto* colorEvent = dynamic_cast<const TBorderColorEvent*>(e)) {
    SetBorderColor(colorEvent->Color());
  }
  return true;
}

void TGlimmButton2::paintEvent(QPaintEvent* e) {
  if (FBuffer.devicePixelRatio() != devicePixelRatioF()) DrawFace();  // moved to another screen
  QPainter painter(this);
  const qreal ratio = FBuffer.devicePixelRatio();
  const QRectF source(QPointF(e->rect().topLeft()) * ratio, QSizeF(e->rect().size()) * ratio);
  painter.drawImage(QRectF(e->rect()), FBuffer, source);
}

void TGlimmButton2::resizeEvent(QResizeEvent*) {
  // Qt paints after every resize, so fill the new image without a flush of our own.
  ResizeBuffer();
  DrawFace();
}

void TGlimmButton2::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A new font, or a new window colour reaching us through the palette, shows at once.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) PaintFace();
}

void TGlimmButton2::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  PaintFace();
}

void TGlimmButton2::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  PaintFace();
}

void TGlimmButton2::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  FHot = false;
  PaintFace();
}
