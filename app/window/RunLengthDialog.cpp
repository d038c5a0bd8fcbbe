/*
 * Asks for a run length in one line of text and parses it afresh whenever it is needed, so no
 * parsed value is stored that could differ from the field. Each change of the text runs Follow,
 * which sets the note and the OK button from what Steps returns. Prompt, parser and problem text
 * share the limits in ValueLimits::AskedSteps.
 */
#include "app/window/RunLengthDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/workspace/RunLength.h"

TRunLengthDialog::TRunLengthDialog(QWidget* parent, std::int32_t steps) : QDialog(parent) {
  setWindowTitle(tr("Run Length"));
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(
      tr("Points in the run, from %1 to %2 (e.g. 1000000, 1 000 000, 1e6 or 10^6). The run is "
         "made again from its start at this length, and every later run keeps it:")
          .arg(QString::fromStdString(RunLength::Grouped(static_cast<std::int32_t>(ValueLimits::AskedSteps.Lowest))))
          .arg(QString::fromStdString(RunLength::Grouped(static_cast<std::int32_t>(ValueLimits::AskedSteps.Highest)))),
      this);
  prompt->setWordWrap(true);
  Field = new QLineEdit(QString::fromStdString(RunLength::Grouped(steps)), this);
  Field->setMaxLength(255);
  Field->setAccessibleName(tr("Points in the run"));
  prompt->setBuddy(Field);
  Note = new QLabel(this);
  Note->setWordWrap(true);
  Note->setAccessibleName(tr("What is wrong with the length"));
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(prompt);
  layout->addWidget(Field);
  layout->addWidget(Note);
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // textChanged also reports text set by code, so the note and OK follow that as well as typing.
  // The first text was set before this connection, hence the direct call of Follow below.
  connect(Field, &QLineEdit::textChanged, this, [this] { Follow(); });
  Field->selectAll();
  Follow();
}

std::optional<std::int32_t> TRunLengthDialog::Steps() const {
  return RunLength::Parse(Field->text().toStdString(), ValueLimits::AskedSteps);
}

void TRunLengthDialog::Follow() {
  const bool right = Steps().has_value();
  // The reason is asked for only when parsing failed; a good length clears the note.
  Note->setText(right ? QString()
                      : QString::fromStdString(RunLength::Problem(Field->text().toStdString(), ValueLimits::AskedSteps)));
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(right);
}
