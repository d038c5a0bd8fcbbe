/*
 * Keeps the texts, messages and error flags of a form for starting a run, and turns them into a
 * run once no field is wrong. The velocity components are what the run is made from; slope and
 * step length are two other ways to see and set them. Edit stores the typed text and rechecks the
 * numbers, then either applies a slope or step length to the components or shows both anew from
 * them. The Apply methods write components back as text, so later checks and Run read the same
 * strings the user sees.
 */
#include "app/workspace/NewRunForm.h"

#include <QByteArray>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

#include "app/startup/NumberText.h"
#include "app/startup/ValueLimits.h"
#include "app/workspace/RunLength.h"
#include "common/TessaryCommon.h"
#include "sim/Replay.h"

namespace {

// p and q of a slope: the command line's whole numbers with a sign, since slopes go both ways.
constexpr TIntegerGrammar KFractionIntegers{
    " \t", " \t", true, false, false, -4'294'967'295LL, 4'294'967'295LL};

// Why text is no number, with outOfRange for a number too large for any range.
QString NumberProblem(QStringView text, const QString& outOfRange) {
  if (text.trimmed().isEmpty()) return QStringLiteral("enter a number");
  // Most likely a decimal comma.
  if (text.contains(u',')) return QStringLiteral("not a number: the decimal point is '.'");
  bool ok = false;
  // Infinity, or a number too large for a double.
  if (std::isinf(QLocale::c().toDouble(text.trimmed(), &ok))) return outOfRange;
  // Reached by text such as "abc", which has no comma and does not convert to infinity.
  return QStringLiteral("not a number");
}

// One number by the command line's rule. The command line splits its pairs at the comma, so
// none of its numbers holds one; the C locale alone would read "1,000" as 1000.
std::optional<double> FieldNumber(QStringView text) {
  if (text.contains(u',')) return std::nullopt;
  return ParseNumber(text);
}

// Gives either a value or a problem, never both, so callers can take a missing value to mean the
// field is wrong.
TFieldCheck CheckNumber(QStringView text, bool (*inside)(double), const QString& outOfRange) {
  const std::optional<double> value = FieldNumber(text);
  if (!value) return {{}, NumberProblem(text, outOfRange)};
  if (!inside(*value)) return {{}, outOfRange};
  return {value, {}};
}

std::optional<std::int64_t> WholeNumber(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  std::int64_t value = 0;
  if (!TryTextToInteger(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                        KFractionIntegers, value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

TRunStart OfferedRun(const TReplay& replay, const TRunChoice& next) {
  // A replay that has a run offers that run again. Without one, start and velocity fall back
  // separately, so a chosen start can be paired with the default velocity.
  if (replay.State() != TReplayState::NoRun) return {replay.StartPoint(), replay.StartVelocity()};
  return {next.Start.value_or(KFirstOffer.Point), next.Velocity.value_or(KFirstOffer.Velocity)};
}

TFieldCheck CheckCoordinate(QStringView text) {
  static const QString outOfRange =
      QStringLiteral("out of range: %1").arg(ValueLimits::StartCoordinate.ShortWords());
  return CheckNumber(
      text, [](double x) { return ValueLimits::StartCoordinate.Allows(x); }, outOfRange);
}

TFieldCheck CheckComponent(QStringView text) {
  static const QString outOfRange =
      QStringLiteral("out of range: %1").arg(ValueLimits::VelocityComponent.ShortWords());
  return CheckNumber(
      text, [](double v) { return ValueLimits::VelocityComponent.Allows(v); }, outOfRange);
}

TSlopeCheck CheckSlope(QStringView text) {
  const qsizetype slash = text.indexOf(u'/');
  if (slash < 0) {
    // A decimal becomes P over 1, so ApplySlope can use one formula for both forms.
    if (const std::optional<double> slope = FieldNumber(text)) return {TSlope{*slope, 1.0}, {}};
    return {{},
            text.trimmed().isEmpty() ? QStringLiteral("enter a slope: a decimal or p/q")
                                     : QStringLiteral("not a slope: a decimal or p/q")};
  }
  // The split is at the first slash: "1/2/3" leaves "2/3" for q, which is not a whole number and
  // is refused.
  const std::optional<std::int64_t> p = WholeNumber(text.first(slash));
  const std::optional<std::int64_t> q = WholeNumber(text.sliced(slash + 1));
  if (!p || !q) return {{}, QStringLiteral("not a slope: p/q takes whole numbers")};
  if (*q == 0) return {{}, QStringLiteral("q must not be 0")};
  // The grammar's limits lie far below 2^53, so both conversions to double are exact. The fraction
  // is not reduced.
  return {TSlope{static_cast<double>(*p), static_cast<double>(*q)}, {}};
}

TNewRunForm::TNewRunForm(const TRunStart& offered, std::int32_t offeredSteps) {
  At(TRunField::Steps).Text = QString::number(offeredSteps);
  At(TRunField::StartX).Text = ShortestText(offered.Point.X);
  At(TRunField::StartY).Text = ShortestText(offered.Point.Y);
  At(TRunField::VelocityX).Text = ShortestText(offered.Velocity.X);
  At(TRunField::VelocityY).Text = ShortestText(offered.Velocity.Y);
  // The texts above must be in place first, since the checks and both derived fields read them
  // back.
  CheckNumbers();
  ShowSlope();
  ShowStepLength();
}

void TNewRunForm::Edit(TRunField field, const QString& text) {
  At(field).Text = text;
  CheckNumbers();
  if (field == TRunField::Slope) {
    ApplySlope();
    // A refused slope leaves vy alone, so the step length still holds. An accepted one has changed
    // vy and with it the length.
    if (!Wrong(TRunField::Slope)) ShowStepLength();
  } else if (field == TRunField::StepLength) {
    ApplyStepLength();
  } else if (field == TRunField::VelocityX || field == TRunField::VelocityY) {
    // This also replaces a refused slope or step length, and its error, with what the new
    // components give.
    ShowSlope();
    ShowStepLength();
  }
}

std::optional<std::int32_t> TNewRunForm::Steps() const {
  return RunLength::Parse(Text(TRunField::Steps).toStdString());
}

std::optional<TRunStart> TNewRunForm::Run() const {
  // Slope and step length count here too: a refused entry in either blocks the run even though the
  // components still hold valid numbers.
  for (const TField& field : FFields)
    if (field.Wrong) return std::nullopt;
  // The dereference relies on the loop above, because CheckNumbers marks a coordinate or component
  // without a number as wrong.
  const auto value = [this](TRunField field) { return *FieldNumber(Text(field)); };
  return TRunStart{{value(TRunField::StartX), value(TRunField::StartY)},
                   {value(TRunField::VelocityX), value(TRunField::VelocityY)}};
}

// Sets flags and messages for the five fields a run is made from. Those of slope and step length
// belong to the Show and Apply methods and are left as they are.
void TNewRunForm::CheckNumbers() {
  const auto check = [this](TRunField field, TFieldCheck (*rule)(QStringView)) {
    TField& f = At(field);
    const TFieldCheck checked = rule(f.Text);
    f.Message = checked.Problem;
    f.Wrong = !checked.Value;
    return checked.Value;
  };
  check(TRunField::StartX, CheckCoordinate);
  check(TRunField::StartY, CheckCoordinate);
  const std::optional<double> vx = check(TRunField::VelocityX, CheckComponent);
  const std::optional<double> vy = check(TRunField::VelocityY, CheckComponent);
  // Each 0 is valid by itself, so the pair needs its own test, made after the single checks
  // because they overwrite the flag and message of vy.
  if (vx && vy && !ValueLimits::Moves(TVector2{*vx, *vy})) {
    TField& still = At(TRunField::VelocityY);
    still.Message = QStringLiteral("vx and vy both 0: the ball would not move");
    still.Wrong = true;
  }
  TField& steps = At(TRunField::Steps);
  steps.Wrong = !Steps();
  steps.Message = steps.Wrong ? QString::fromStdString(RunLength::Problem(steps.Text.toStdString()))
                              : QString();
}

void TNewRunForm::ShowStepLength() {
  TField& length = At(TRunField::StepLength);
  // A derived field with nothing to show is not an error in itself; the fault is flagged on vx or
  // vy.
  length.Wrong = false;
  const std::optional<double> vx = CheckComponent(Text(TRunField::VelocityX)).Value;
  const std::optional<double> vy = CheckComponent(Text(TRunField::VelocityY)).Value;
  length.Text.clear();
  if (!vx || !vy) {
    length.Message = QStringLiteral("needs a valid vx and vy");
  } else {
    length.Text = ShortestText(std::hypot(*vx, *vy));
    length.Message.clear();
  }
}

void TNewRunForm::ApplyStepLength() {
  TField& length = At(TRunField::StepLength);
  // Set before the checks so that each early return leaves the field wrong; it is cleared only
  // once the new components are accepted.
  length.Wrong = true;
  const std::optional<double> typed = FieldNumber(length.Text);
  if (!typed) {
    length.Message = length.Text.trimmed().isEmpty() ? QStringLiteral("enter a step length")
                                                     : QStringLiteral("not a number");
    return;
  }
  // The negated comparison refuses NaN as well as 0 and negative lengths.
  if (!(*typed > 0.0)) {
    length.Message = QStringLiteral("must be above 0");
    return;
  }
  const std::optional<double> vx = CheckComponent(Text(TRunField::VelocityX)).Value;
  const std::optional<double> vy = CheckComponent(Text(TRunField::VelocityY)).Value;
  // With both components 0 there is no direction to keep, and the scale below would divide by 0.
  if (!vx || !vy || (*vx == 0.0 && *vy == 0.0)) {
    length.Message = QStringLiteral("needs a direction: a valid vx and vy, or a slope");
    return;
  }
  // Along the direction vx and vy have: both scaled by one factor, so the slope stays.
  const double scale = *typed / std::hypot(*vx, *vy);
  // With vx 0.003, vy 0.004 and 0.01 typed, the old length is 0.005 and the scale 2, which gives
  // about 0.006 and 0.008.
  const double x = *vx * scale;
  const double y = *vy * scale;
  // Both components are tested before either is written, so a refusal changes neither. If the
  // scale overflows while one component is 0, their product is NaN, which this form of the test
  // refuses.
  if (!(std::fabs(x) <= WallTolerance && std::fabs(y) <= WallTolerance)) {
    length.Message =
        QStringLiteral("gives vx, vy = %1, %2: out of range").arg(ShortestText(x), ShortestText(y));
    return;
  }
  length.Wrong = false;
  length.Message.clear();
  At(TRunField::VelocityX).Text = ShortestText(x);
  At(TRunField::VelocityY).Text = ShortestText(y);
  CheckNumbers();
  // The step length keeps the text as typed; the slope is shown anew from the rounded products.
  ShowSlope();
}

void TNewRunForm::ShowSlope() {
  TField& slope = At(TRunField::Slope);
  slope.Wrong = false;
  const std::optional<double> vx = CheckComponent(Text(TRunField::VelocityX)).Value;
  const std::optional<double> vy = CheckComponent(Text(TRunField::VelocityY)).Value;
  slope.Text.clear();
  if (!vx || !vy) {
    slope.Message = QStringLiteral("needs a valid vx and vy");
  } else if (*vx == 0.0) {
    // A vertical velocity is a valid run, so the field explains its empty text without being
    // marked wrong.
    slope.Message = QStringLiteral("none: vx is 0");
  } else if (const double s = *vy / *vx; !std::isfinite(s)) {
    slope.Message = QStringLiteral("too steep to show");
  } else {
    slope.Text = ShortestText(s);
    slope.Message.clear();
  }
}

void TNewRunForm::ApplySlope() {
  TField& slope = At(TRunField::Slope);
  slope.Wrong = true;
  const TSlopeCheck check = CheckSlope(slope.Text);
  // Only vx is read, so typing a slope can also replace a vy that is invalid.
  const std::optional<double> vx = CheckComponent(Text(TRunField::VelocityX)).Value;
  if (!check.Slope) {
    slope.Message = check.Problem;
    return;
  }
  if (!vx) {
    slope.Message = QStringLiteral("needs a valid vx");
    return;
  }
  // With vx at 0 any slope would give vy = 0 and lose the direction.
  if (*vx == 0.0) {
    slope.Message = QStringLiteral("vx is 0: no slope sets vy");
    return;
  }
  // In this order, so that p/q gives what vx * p / q gives anywhere else in doubles.
  const double vy = *vx * check.Slope->P / check.Slope->Q;
  // Finite: vx is at most 0.01 in size and the slope is finite.
  if (!ValueLimits::VelocityComponent.Allows(vy)) {
    slope.Message = QStringLiteral("gives vy = %1: out of range").arg(ShortestText(vy));
    return;
  }
  // The sign of vx is kept: a slope of 3/4 gives vy of about 0.003 for vx 0.004, and about -0.003
  // for vx -0.004.
  slope.Wrong = false;
  slope.Message.clear();
  At(TRunField::VelocityY).Text = ShortestText(vy);
  // Clears an error left on vy by its earlier text. Edit brings the step length up to date
  // afterwards.
  CheckNumbers();
}
