#pragma once

// What the "New Run..." dialog holds, apart from its widgets: the text of its five fields
// (start x and y, velocity vx and vy, and the slope vy/vx), what each says of its text, and the
// run they give. Each field holds one number, read as the command line reads one
// (ParseNumber); start coordinates lie strictly between -8 and 8, velocity components from
// -0.01 to 0.01, not both 0. The slope is a helper: typed, it sets vy to vx times the slope (a
// decimal, or p/q of whole numbers, computed as vx * p / q in doubles); when vx or vy is typed
// it shows vy / vx. Offered values are written with the shortest digits that read back as the
// same double, so that a run taken without edits is the offered one bit for bit.
//
// The step length |(vx, vy)| is the other helper: typed, it scales vx and vy to that length
// along the direction they have (so a slope, then a step length, give the velocity), both
// written in the shortest digits; vx, vy or a slope typed renew it. The steps field holds the
// run's length as RunLength reads it (1000000, 1 000 000, 1e6, 10^6).

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

#include "sim/PathIntegrator.h"

class TReplay;

enum class TRunField { StartX, StartY, VelocityX, VelocityY, Slope, StepLength, Steps };
inline constexpr int KRunFields = 7;

// What the dialog offers: the current run, or before the first one the start and velocity the
// command line chose for it, the rest from KFirstOffer.
TRunStart OfferedRun(const TReplay& replay, const TRunChoice& next);
// Before the first run: the table's centre, and a velocity whose slope (about 0.618) is no
// simple fraction, so that the path covers the table.
inline constexpr TRunStart KFirstOffer{{0.0, 0.0}, {0.004, 0.0024721}};

// What a number field's text gives: a value, or what is wrong with it (a short line beside it).
struct TFieldCheck {
  std::optional<double> Value;
  QString Problem;  // empty exactly when Value holds
};
// A start coordinate: above -8 and below 8.
TFieldCheck CheckCoordinate(QStringView text);
// A velocity component: from -0.01 to 0.01.
TFieldCheck CheckComponent(QStringView text);

// A slope as typed, P / Q: a decimal d is d / 1.
struct TSlope {
  double P = 0;
  double Q = 1;
};
struct TSlopeCheck {
  std::optional<TSlope> Slope;
  QString Problem;  // empty exactly when Slope holds
};
// A decimal, or p/q: whole numbers (an optional sign, decimal digits or 0x and hexadecimal
// ones, below 2^32 in size), q not 0, spaces and tabs around each ignored.
TSlopeCheck CheckSlope(QStringView text);

class TNewRunForm {
 public:
  // offeredSteps: the run's length the steps field starts with.
  explicit TNewRunForm(const TRunStart& offered, std::int32_t offeredSteps = PathLength);

  // The user typed text into field. A slope sets vy when it can; vx or vy renews the slope.
  void Edit(TRunField field, const QString& text);

  const QString& Text(TRunField field) const { return At(field).Text; }
  // What the field says beside it: what is wrong, or a note on the slope; empty when all is
  // well.
  const QString& Message(TRunField field) const { return At(field).Message; }
  // Whether the field's text keeps OK from taking the run (its message says why).
  bool Wrong(TRunField field) const { return At(field).Wrong; }
  // The run the fields give, when none is wrong.
  std::optional<TRunStart> Run() const;
  // The run's length typed, when it is one.
  std::optional<std::int32_t> Steps() const;

 private:
  struct TField {
    QString Text;
    QString Message;
    bool Wrong = false;
  };
  TField& At(TRunField field) { return FFields[static_cast<std::size_t>(field)]; }
  const TField& At(TRunField field) const { return FFields[static_cast<std::size_t>(field)]; }
  // Checks the four numbers as they stand.
  void CheckNumbers();
  // The slope as vy / vx show it.
  void ShowSlope();
  // vy as the typed slope sets it.
  void ApplySlope();
  // The step length as vx and vy show it.
  void ShowStepLength();
  // vx and vy as the typed step length sets them.
  void ApplyStepLength();

  std::array<TField, KRunFields> FFields;
};
