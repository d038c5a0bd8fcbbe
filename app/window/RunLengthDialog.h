#pragma once

// The dialog that asks for a run's length in points, like the speed dialog: one line of text,
// pre-selected, read by RunLength (1000000, 1 000 000, 1e6 or 10^6). A note under it says what
// is wrong, in RunLength's words, and OK stays off until the text is a length. Enter is OK,
// Escape Cancel; the field and the note are named for a screen reader. User-interface thread
// only.

#include <QDialog>
#include <cstdint>
#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TRunLengthDialog : public QDialog {
  Q_OBJECT

 public:
  // Offers steps, written in groups of three.
  TRunLengthDialog(QWidget* parent, std::int32_t steps);

  // The length typed, when it is one.
  std::optional<std::int32_t> Steps() const;

  // Parts a test drives.
  QLineEdit* Field = nullptr;
  QLabel* Note = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 private:
  void Follow();
};
