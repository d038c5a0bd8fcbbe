/*
 * Lets the user keep the current speed or give a length in seconds, and shows what video would
 * come of it. Each change goes the same way: Length reads the widgets, FPlan turns that into a
 * plan, and Follow shows the plan's description and lets its Problem decide whether OK is on.
 */
#include "app/window/VideoLengthDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/startup/ValueLimits.h"

// plan is called before the constructor returns and again on later changes, so what it refers to
// must live as long as the dialog.
TVideoLengthDialog::TVideoLengthDialog(QWidget* parent, const TVideoLength& length, TPlanner plan)
    : QDialog(parent), FPlan(std::move(plan)) {
  setWindowTitle(tr("Export Video"));
  setAccessibleName(tr("Export Video: length"));
  auto* question = new QLabel(tr("How long should the video be?"), this);
  AtCurrentSpeed = new QRadioButton(tr("At the &current speed"), this);
  OfLength = new QRadioButton(tr("A &length of"), this);
  Seconds = new QSpinBox(this);
  // Set before the value, which the spin box then holds within the range: an offered 0 becomes 1.
  Seconds->setRange(1, static_cast<int>(ValueLimits::LongestVideoSeconds));
  Seconds->setSuffix(tr(" seconds"));
  Seconds->setValue(length.Seconds);
  Seconds->setAccessibleName(tr("Length in seconds"));
  auto* group = new QButtonGroup(this);
  group->addButton(AtCurrentSpeed);
  group->addButton(OfLength);
  (length.AtCurrentSpeed ? AtCurrentSpeed : OfLength)->setChecked(true);
  Outcome = new QLabel(this);
  Outcome->setWordWrap(true);
  Outcome->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* choices = new QGridLayout;
  choices->addWidget(AtCurrentSpeed, 0, 0, 1, 2);
  choices->addWidget(OfLength, 1, 0);
  choices->addWidget(Seconds, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question);
  layout->addLayout(choices);
  layout->addWidget(Outcome);
  layout->addWidget(Buttons);
  setMinimumWidth(420);
  QWidget::setTabOrder(AtCurrentSpeed, OfLength);
  QWidget::setTabOrder(OfLength, Seconds);
  QWidget::setTabOrder(Seconds, Buttons);

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A switch is reported by both buttons, one going off and one going on, so FPlan is asked twice
  // for it.
  connect(group, &QButtonGroup::buttonToggled, this, [this] { Follow(); });
  // Typing a length means that choice.
  connect(Seconds, &QSpinBox::valueChanged, this, [this] {
    OfLength->setChecked(true);
    // Needed even so: when OfLength was already chosen, checking it again signals nothing.
    Follow();
  });
  Follow();
}

TVideoLength TVideoLengthDialog::Length() const {
  // Seconds is given even when the current speed is chosen, so the number in the box is not lost
  // to the caller.
  return {.AtCurrentSpeed = AtCurrentSpeed->isChecked(), .Seconds = Seconds->value()};
}

void TVideoLengthDialog::Follow() {
  const TVideoPlan plan = FPlan(Length());
  QString text = DescribeVideoPlan(plan);
  // A plan with a problem gets no such warning, as OK is off for it; one of exactly
  // LongVideoSeconds gets none either.
  if (plan.Problem.isEmpty() && plan.Seconds > LongVideoSeconds)
    text += tr("\nLonger than %1 minutes: you will be asked to confirm.")
                .arg(static_cast<int>(LongVideoSeconds / 60));
  Outcome->setText(text);
  // A screen reader reads the line whole, and with the dialog.
  Outcome->setAccessibleName(text);
  setAccessibleDescription(text);
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(plan.Problem.isEmpty());
}
