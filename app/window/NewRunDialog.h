#pragma once

// The "New Run..." dialog: the start x and y, the velocity vx and vy, the slope vy/vx, the step
// length and the steps of a run to start, each in a line of text with what is wrong with it
// beside it (TNewRunForm), the fields filled in with the run offered. OK is taken only when every
// field is right. Keyboard: Tab goes x, y, vx, vy, slope, step length, steps, then the buttons;
// Alt+S, Alt+T, Alt+V, Alt+Y, Alt+L, Alt+N and Alt+P reach the fields; Enter is OK, Escape Cancel.
// Every field and every message is named and described for a screen reader. User-interface thread
// only.

#include <QDialog>
#include <array>
#include <optional>

#include "app/workspace/NewRunForm.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TNewRunDialog : public QDialog {
  Q_OBJECT

 public:
  TNewRunDialog(QWidget* parent, const TRunStart& offered, std::int32_t offeredSteps = PathLength);

  // The run the fields give, when OK can take it, and its length.
  std::optional<TRunStart> Run() const { return FForm.Run(); }
  std::optional<std::int32_t> Steps() const { return FForm.Steps(); }

  // Parts a test drives.
  QLineEdit* Field(TRunField field) const { return FFields[Index(field)]; }
  QLabel* Message(TRunField field) const { return FMessages[Index(field)]; }
  QDialogButtonBox* Buttons = nullptr;

 private:
  static std::size_t Index(TRunField field) { return static_cast<std::size_t>(field); }
  // Shows the form as it stands: the fields it changed, every message, and whether OK takes it.
  void Follow();

  TNewRunForm FForm;
  std::array<QLineEdit*, KRunFields> FFields{};
  std::array<QLabel*, KRunFields> FMessages{};
};
