#pragma once

// The command panel along the window's bottom: "New Simulation", "Show Trace" and "Set
// Speed..." (each bound to its command's action), how far a long path being made has come,
// and "Simulation complete." at the end. The label stands right of the buttons, anchored to
// the panel's right edge; where the window is too narrow for it at its size, it takes the
// largest size (down to the readout's) at which it fits on one line or two, and where even
// that does not fit it is not shown: it never covers a button. User-interface thread only.

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QTimer;
class TGlimmButton2;

class TCommandPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TCommandPanel(QWidget* parent);

  // Each button triggers its action and shows its state and tooltip.
  void Bind(TGlimmButton2* button, QAction* action);
  // Places the panel along the bottom of a client of width x height, and its labels in it.
  void PlaceIn(int width, int height);
  void ShowComplete(bool complete);
  // How far the path being made has come; empty: none is being made.
  void ShowMaking(const QString& text);
  // The coverage map's progress ("Coverage map: 1 234 of 4 096 cells"), in the making's place
  // while a map shows; empty: none shows.
  void ShowMapProgress(const QString& text);
  // Says text ("Wrote ...") in the label's place for NoticeMilliseconds, and tells a screen
  // reader; a later notice takes its place.
  void ShowNotice(const QString& text);
  static constexpr int NoticeMilliseconds = 5000;

  TGlimmButton2* btnShowTrace = nullptr;
  TGlimmButton2* btnSetSpeed = nullptr;
  TGlimmButton2* btnRun = nullptr;
  QLabel* lblSimComplete = nullptr;
  QLabel* lblMaking = nullptr;
  QLabel* lblMap = nullptr;
  QLabel* lblNotice = nullptr;
  QTimer* NoticeTimer = nullptr;  // ends the notice

 private:
  // Fits "Simulation complete." into the panel right of the buttons (see above).
  void FitComplete();
  void ShowLabels();
  bool FComplete = false;
  bool FMaking = false;
  bool FFits = true;
};
