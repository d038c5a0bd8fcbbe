#pragma once

// TGlimmButton2: an owner-drawn, focusable command button whose colours all derive from one
// BorderColor through the HSL model.
//
// - The face lightness pulses with |sin(phase)|; the phase advances by 0.05 rad on every glow
//   tick (a 100 ms timer that always runs) and restarts at 0 once it reaches 50 pi.
// - Down shows the complementary hue; a disabled button (Enabled false) turns grey but keeps
//   pulsing; hover (mouse over an enabled button) or keyboard focus doubles the face lightness.
// - The face is a polygon outlined in the edge colour with its bottom-left corner cut off by
//   IndentSize pixels, a BarSize-pixel bar in the edge colour along the top, and the caption
//   centred on it in white (the font colour, set once at construction).
// - OnClick follows a press and release of the primary button inside an enabled button; the
//   second press of a double-click raises none. With Reclicking set, OnDepressed repeats every
//   ReclickInterval ms while a press lasts, the first call one interval after the press.
// - Sending a TBorderColorEvent (type WM_SETBORDERCOLOR, 1025) sets BorderColor.
// - Assistive technology sees a push button named after the Caption, with a press action that
//   clicks it (see TGlimmButtonAccessible). A Checkable button is a toggle whose checked state
//   is Down; changes of Caption, Enabled and (when checkable) Down are announced to it.
//
// All state (hot, down, enabled, phase) and the colour arithmetic live apart from drawing:
// PaintFace derives the colours and draws them into an off-screen image, which paintEvent
// copies to the screen in one piece. Every setter returns early when the value is unchanged,
// otherwise stores it and calls PaintFace, which repaints at once.
//
// Font: the constructor gives the button a font whose cell height (QFontMetrics::height())
// is 16 pixels. To change the family and keep that height, the owner writes
//   button->setFont(TGlimmButton2::FontWithCellHeight(QFont("Segoe UI")));
// (a family whose cell height steps over 16 gets the largest size below it). A font change
// repaints at once, and so does a palette change that brings a new window colour.
//
// Background: the area outside the face takes the Window colour of the top-level window's
// palette. GUI thread only; the button owns its image and both timers.

#include <QEvent>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <numbers>
#include <utility>

#include "common/TessaryCommon.h"

class QPainter;
class QTimer;

using TNotifyEvent = std::function<void(QObject* sender)>;

// The border-colour event: send it with QCoreApplication::sendEvent to set BorderColor.
inline constexpr QEvent::Type WM_SETBORDERCOLOR = static_cast<QEvent::Type>(1025);

class TBorderColorEvent : public QEvent {
 public:
  explicit TBorderColorEvent(TColor color) : QEvent(WM_SETBORDERCOLOR), FColor(color) {}
  TColor Color() const { return FColor; }

 private:
  TColor FColor;
};

class TGlimmButton2 : public QWidget {
  Q_OBJECT

 public:
  static constexpr TColor KDefaultBorderColor = 0x00FF7C51;       // red 81, green 124, blue 255
  static constexpr int KCellHeight = 16;                          // caption font cell height, px
  static constexpr int KGlowInterval = 100;                       // ms
  static constexpr double KGlowStep = 0.05;                       // rad per glow tick
  static constexpr double KPhaseLimit = 50.0 * std::numbers::pi;  // the glow phase restarts here

  explicit TGlimmButton2(QWidget* parent = nullptr);
  ~TGlimmButton2() override;

  // Returns base set to the largest pixel size whose cell height fits within cellHeight.
  static QFont FontWithCellHeight(QFont base, int cellHeight = KCellHeight);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& value);
  // The button's own flag; the QWidget itself stays enabled, so Tab still reaches it.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Down() const { return FDown; }
  void SetDown(bool value);
  // Whether Down means "on" to assistive technology; the owner still toggles Down itself.
  bool Checkable() const { return FCheckable; }
  void SetCheckable(bool value);
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor value);
  // Outline pen width in pixels; 0 draws a one-pixel outline. Also sets HalfBorder.
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value);
  // Length in pixels of the cut across the bottom-left corner.
  int IndentSize() const { return FIndentSize; }
  void SetIndentSize(int value);
  // Height in pixels of the top bar.
  int BarSize() const { return FBarSize; }
  void SetBarSize(int value);
  // Repeat period in ms of OnDepressed; takes effect from the next press.
  int ReclickInterval() const { return FReclickInterval; }
  void SetReclickInterval(int value);
  bool Reclicking() const { return FReclicking; }
  void SetReclicking(bool value);

  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
  void SetOnDepressed(TNotifyEvent handler) { FOnDepressed = std::move(handler); }
  // Clicks the button as a mouse click inside it does: raises OnClick unless Enabled is false.
  void Click() { HandleClick(); }

  // Derives the edge, body and hot colours from BorderColor, the hue shifted by hueShift
  // degrees, grey when disabled, the face lightness scaled by |sin(phase)|.
  void UpdateColors(int hueShift);
  // Recomputes the colours, draws the face into the off-screen image and repaints at once.
  void PaintFace();
  // Between BeginUpdate and the matching EndUpdate nothing reaches the screen.
  void BeginUpdate() { ++FUpdateLock; }
  void EndUpdate();

  // Timer handlers, public so that owners and tests can drive them directly.
  void GlowTick();
  void ReclickTick();

  // State, for the owner and for tests.
  int HalfBorder() const { return FHalfBorder; }
  double Phase() const { return FPhase; }
  bool Hot() const { return FHot; }
  // True when the face shows the hot colour: hovered or holding the keyboard focus.
  bool FaceIsHot() const { return FHot || hasFocus(); }
  TColor EdgeColor() const { return FEdgeColor; }
  TColor BodyColor() const { return FBodyColor; }
  TColor HotColor() const { return FHotColor; }
  TColor FaceColor() const { return FaceIsHot() ? FHotColor : FBodyColor; }
  TColor FontColor() const { return FFontColor; }
  TColor BackgroundColor() const;
  // The last drawn face, client-sized, Format_RGB32.
  const QImage& Buffer() const { return FBuffer; }
  // How many times PaintFace has run.
  int PaintCount() const { return FPaintCount; }

  QSize sizeHint() const override { return {128, 48}; }

 protected:
  // Mouse notifications; the mouse button, modifiers and position are not used.
  virtual void HandleClick();
  virtual void HandlePress(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
  virtual void HandleMove(Qt::KeyboardModifiers shift, QPoint pos);
  virtual void HandleRelease(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

  void FlushBuffer();
  void ResizeBuffer();

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void DrawFace();
  void DrawCaption(QPainter& painter);

  QString FCaption;
  TColor FBorderColor = KDefaultBorderColor;
  int FBorderWidth = 2;
  int FIndentSize = 16;
  int FBarSize = 8;
  int FHalfBorder = 1;
  TColor FBodyColor = clBlack;
  TColor FHotColor = clBlack;
  QImage FBuffer;
  int FUpdateLock = 0;
  TNotifyEvent FOnDepressed;
  int FReclickInterval = 100;
  QTimer* FReclickTimer = nullptr;
  bool FReclicking = false;
  bool FDown = false;
  bool FCheckable = false;
  TColor FEdgeColor = clBlack;
  bool FHot = false;
  QTimer* FGlowTimer = nullptr;
  double FPhase = std::numbers::pi / 2.0;  // the face starts at full brightness
  bool FEnabled = true;
  TNotifyEvent FOnClick;
  TColor FFontColor = clWhite;
  bool FClickArmed = false;  // a primary press that a release inside may turn into a click
  int FPaintCount = 0;
};
