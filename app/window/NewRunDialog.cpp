/*
 * Builds one grid row for each field of a run and keeps the rows in step with FForm, which holds
 * the texts, the messages and the resulting run. A keystroke passes from the line edit into
 * FForm.Edit, and Follow then copies the form's state back to all the rows and to the OK button.
 * The dialog judges no text itself: what is wrong, and which other fields an edit changes, is for
 * the form to say.
 */
#include "app/window/NewRunDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/startup/ValueLimits.h"

namespace {

struct TFieldRow {
  TRunField Field;
  const char* Label;  // with its Alt key
  const char* Name;   // for a screen reader
  const char* Example;  // after what the field takes
};

// Rows stand on the dialog in this order, while Tab follows the numeric values of TRunField,
// because FFields is indexed by them. The two agree as long as the enum lists the fields in the
// same order. A field without a row here would leave its entries in FFields and FMessages null.
constexpr TFieldRow KRows[KRunFields] = {
    {TRunField::StartX, "&Start x:", "Start x", "e.g. 0.5 or -3.25"},
    {TRunField::StartY, "S&tart y:", "Start y", "e.g. 0.5 or -3.25"},
    {TRunField::VelocityX, "&Velocity vx:", "Velocity vx", "e.g. 0.004 or -2.5e-3"},
    {TRunField::VelocityY, "Velocity v&y:", "Velocity vy", "e.g. 0.004 or -2.5e-3"},
    {TRunField::Slope, "S&lope vy/vx:", "Slope vy/vx",
     "A decimal or p/q, e.g. 0.618 or 2/3; typing it sets vy to vx times the slope"},
    {TRunField::StepLength, "Step le&ngth:", "Step length",
     "How far the ball moves each step, e.g. 0.005; typing it scales vx and vy to it along "
     "their direction. The stepped model's path depends on it"},
    {TRunField::Steps, "Ste&ps:", "Steps",
     "Points in the run, from 2 to 100000000, e.g. 1000000, 1 000 000, 1e6 or 10^6"},
};

// What a field takes: its range from the limits every reader of a run uses, and an example.
QString RuleOf(const TFieldRow& row) {
  const QString example = QString::fromLatin1(row.Example);
  switch (row.Field) {
    case TRunField::StartX:
    case TRunField::StartY:
      return QStringLiteral("A number %1, %2")
          .arg(ValueLimits::StartCoordinate.ShortWords(), example);
    case TRunField::VelocityX:
    case TRunField::VelocityY:
      return QStringLiteral("A number %1, %2")
          .arg(ValueLimits::VelocityComponent.ShortWords(), example);
    // The slope, the step length and the steps carry their whole rule in Example, so the range
    // told for the steps is the text in the table, not one read from ValueLimits.
    default:
      return example;
  }
}

// Wrong text is red; a note on the slope is in the window's own colour.
constexpr QColor KWrongColour(0xB0, 0x00, 0x20);

}  // namespace

TNewRunDialog::TNewRunDialog(QWidget* parent, const TRunStart& offered, std::int32_t offeredSteps)
    : QDialog(parent), FForm(offered, offeredSteps) {
  setWindowTitle(tr("New Run"));
  auto* intro = new QLabel(tr("Starts a run from this point with this velocity and this many "
                              "steps; the model, speed and view stay as they are. Numbers are "
                              "written as on the command line: 0.5, -3, 2.5e-3."),
                           this);
  intro->setWordWrap(true);
  setAccessibleName(tr("New Run"));
  setAccessibleDescription(intro->text());

  auto* grid = new QGridLayout;
  grid->setColumnStretch(2, 1);
  const QFontMetrics metrics = fontMetrics();
  for (int row = 0; row < KRunFields; ++row) {
    const TFieldRow& r = KRows[row];
    auto* field = new QLineEdit(this);
    // Wide enough for a negative value with 17 significant digits, as many as a double can need to
    // be read back exactly, so that such a number is seen without scrolling.
    field->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("-0.0024721359549995805")) +
                           metrics.averageCharWidth() * 2);
    field->setAccessibleName(QString::fromLatin1(r.Name));
    field->setToolTip(RuleOf(r));
    auto* label = new QLabel(QString::fromLatin1(r.Label), this);
    // The buddy is what makes the Alt key marked in the label move the focus to this field.
    label->setBuddy(field);
    auto* message = new QLabel(this);
    // Plain text, so that a < or & in a message is shown as it stands rather than read as markup.
    message->setTextFormat(Qt::PlainText);
    // Room for the longest message but a slope's vy with all its digits, so that the dialog
    // keeps its width as messages come and go.
    message->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("vx and vy both 0: the ball would not move")) +
        metrics.averageCharWidth() * 2);
    message->setAccessibleDescription(tr("What is wrong with %1").arg(QString::fromLatin1(r.Name)));
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(message, row, 2);
    FFields[Index(r.Field)] = field;
    FMessages[Index(r.Field)] = message;
    // textEdited comes only from the user's typing, not from setText, so Follow can rewrite other
    // fields without entering this handler again.
    connect(field, &QLineEdit::textEdited, this, [this, f = r.Field](const QString& text) {
      FForm.Edit(f, text);
      Follow();
    });
  }
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->button(QDialogButtonBox::Ok)->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(grid);
  layout->addWidget(Buttons);
  for (std::size_t i = 1; i < FFields.size(); ++i) QWidget::setTabOrder(FFields[i - 1], FFields[i]);
  QWidget::setTabOrder(FFields.back(), Buttons);

  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Needs every field, every message and Buttons in place, since it uses them all; it shows the
  // offered run and sets OK for the first time.
  Follow();
  FFields.front()->setFocus();
  // After Follow, because its setText would drop the selection. Typing then replaces the offered
  // start x.
  FFields.front()->selectAll();
}

// Runs after each edit and once at the end of the constructor. All rows are gone through, since
// one edit can change several: with vx 0.004, a typed slope of 2 makes vy 0.008, and the vy field
// has to show it.
void TNewRunDialog::Follow() {
  for (const TFieldRow& r : KRows) {
    QLineEdit* field = FFields[Index(r.Field)];
    QLabel* message = FMessages[Index(r.Field)];
    // Only the fields the form changed: the one being typed in keeps its cursor.
    if (field->text() != FForm.Text(r.Field)) field->setText(FForm.Text(r.Field));
    const QString& said = FForm.Message(r.Field);
    const bool wrong = FForm.Wrong(r.Field);
    message->setText(said);
    // Starts from the label's own palette, so only the text colour changes. The ordinary colour is
    // set again each time, or a message once red would stay red after the text is put right.
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText,
                     wrong ? KWrongColour : this->palette().color(QPalette::WindowText));
    message->setPalette(palette);
    // A screen reader hears what is wrong with the field on it, and on the message itself.
    const QString name = QString::fromLatin1(r.Name);
    message->setAccessibleName(said.isEmpty() ? tr("%1: no problem").arg(name)
                                              : tr("%1: %2").arg(name, said));
    // Both texts go in with one call of arg, so a percent sign and digit inside the rule or the
    // message is not taken for a place to fill.
    field->setAccessibleDescription(said.isEmpty()
                                        ? RuleOf(r)
                                        : tr("%1. Now: %2").arg(RuleOf(r), said));
  }
  // The run and its length are separate results, and OK needs both: a good start and velocity with
  // bad steps keeps it off.
  Buttons->button(QDialogButtonBox::Ok)
      ->setEnabled(FForm.Run().has_value() && FForm.Steps().has_value());
}
