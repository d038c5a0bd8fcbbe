#pragma once

// The dialog that asks how long the window's video is to be: "At the current speed" or "A
// length of N seconds", with a line under the choice saying what it gives (frames, length and
// an estimated file size) that follows every change. OK is taken only for a choice that can be
// made. Keyboard: Alt+C and Alt+L pick a choice, Tab reaches the seconds, Enter is OK, Escape
// Cancel; every control is named for a screen reader. User-interface thread only.

#include <QDialog>
#include <functional>

#include "app/outputs/VideoLength.h"

class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;

class TVideoLengthDialog : public QDialog {
  Q_OBJECT

 public:
  using TPlanner = std::function<TVideoPlan(const TVideoLength&)>;

  // Offers length; plan tells what each choice gives.
  TVideoLengthDialog(QWidget* parent, const TVideoLength& length, TPlanner plan);

  // The choice as it stands.
  TVideoLength Length() const;

  // Parts a test drives.
  QRadioButton* AtCurrentSpeed = nullptr;
  QRadioButton* OfLength = nullptr;
  QSpinBox* Seconds = nullptr;
  QLabel* Outcome = nullptr;  // what the choice gives
  QDialogButtonBox* Buttons = nullptr;

 private:
  // Says what the choice gives and whether OK takes it.
  void Follow();

  TPlanner FPlan;
};
