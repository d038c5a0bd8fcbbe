// The "New Run..." dialog's fields without their widgets: each number read as the command line
// reads one and checked against its range, with a short message for what is wrong; the slope
// setting vy and following vx and vy; the run given only when every field is right; and an
// offered run that comes back bit for bit when nothing is edited.

#include "app/workspace/NewRunForm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/startup/NumberText.h"
#include "app/workspace/RunLength.h"
#include "common/TessaryCommon.h"
#include "sim/Replay.h"

// Messages in a failure as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A coordinate's bounds are excluded, so "8" and "-8" get this message while 7.999999999999999 is
// taken.
const QString KCoordinateRange = "out of range: above -8 and below 8";
// A velocity component's bounds are included: 0.01 and -0.01 are valid, and the next double below
// -0.01 is not.
const QString KComponentRange = "out of range: from -0.01 to 0.01";
const QString KNotANumber = "not a number";

// Compares the representation because == calls 0.0 and -0.0 equal, and the form has to keep the
// sign of a zero.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// All four numbers must match in every bit; a value that is merely close counts as another run.
bool SameRun(const TRunStart& a, const TRunStart& b) {
  return SameBits(a.Point.X, b.Point.X) && SameBits(a.Point.Y, b.Point.Y) &&
         SameBits(a.Velocity.X, b.Velocity.X) && SameBits(a.Velocity.Y, b.Velocity.Y);
}

// The run every form test starts from: slope 0.5.
constexpr TRunStart KRun{{1.0, -2.0}, {0.004, 0.002}};

TEST(NewRunForm, EachNumberFieldTakesOneNumberWithinItsRange) {
  // The check is a pointer to the function under test, so one table serves coordinates and
  // velocity components. A row gives either a value or a problem, and the one left as {} must come
  // back empty.
  struct Case {
    const char* name;
    TFieldCheck (*check)(QStringView);
    QString text;
    std::optional<double> value;
    QString problem;
  } const cases[] = {
      {"a decimal", CheckCoordinate, "0.5", 0.5, {}},
      {"a sign and an exponent", CheckCoordinate, "-3.25e0", -3.25, {}},
      {"a plus sign", CheckCoordinate, "+1", 1.0, {}},
      {"spaces and tabs around", CheckCoordinate, " \t-7.5\t ", -7.5, {}},
      {"just below the top", CheckCoordinate, "7.999999999999999", 7.999999999999999, {}},
      {"just above the bottom", CheckCoordinate, "-7.999999999999999", -7.999999999999999, {}},
      {"on the top", CheckCoordinate, "8", {}, KCoordinateRange},
      {"on the bottom", CheckCoordinate, "-8", {}, KCoordinateRange},
      {"far out", CheckCoordinate, "-1e300", {}, KCoordinateRange},
      {"infinity", CheckCoordinate, "inf", {}, KCoordinateRange},
      {"too large for a double", CheckCoordinate, "1e400", {}, KCoordinateRange},
      {"NaN", CheckCoordinate, "nan", {}, KNotANumber},
      {"hexadecimal", CheckCoordinate, "0x1", {}, KNotANumber},
      {"junk after", CheckCoordinate, "1.5x", {}, KNotANumber},
      {"two numbers", CheckCoordinate, "1 2", {}, KNotANumber},
      {"a newline is not a blank", CheckCoordinate, "1\n", {}, KNotANumber},
      {"a decimal comma", CheckCoordinate, "0,5", {}, "not a number: the decimal point is '.'"},
      // The C locale would read it as 1000.
      {"a thousands comma", CheckCoordinate, "1,000", {}, "not a number: the decimal point is '.'"},
      {"empty", CheckCoordinate, "", {}, "enter a number"},
      {"blank", CheckCoordinate, " \t", {}, "enter a number"},
      {"the top", CheckComponent, "0.01", 0.01, {}},
      {"the bottom", CheckComponent, "-0.01", -0.01, {}},
      {"an exponent", CheckComponent, "2.5e-3", 0.0025, {}},
      {"above the top", CheckComponent, "0.0100000001", {}, KComponentRange},
      {"a double below the bottom", CheckComponent, "-0.010000000000000002", {}, KComponentRange},
      {"minus infinity", CheckComponent, "-inf", {}, KComponentRange},
      {"NaN with a sign", CheckComponent, "-nan", {}, KNotANumber},
      {"junk", CheckComponent, "fast", {}, KNotANumber},
      {"empty", CheckComponent, "", {}, "enter a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TFieldCheck checked = c.check(c.text);
    // An empty optional equals just another empty one, so a refused text must yield no number at
    // all, not a clamped or partly read one.
    EXPECT_EQ(checked.Value, c.value);
    EXPECT_EQ(checked.Problem, c.problem);
  }
  // Checked apart from the table, because its == would accept plain 0 for -0.
  const std::optional<double> minusZero = CheckComponent(u"-0").Value;
  ASSERT_TRUE(minusZero.has_value());
  EXPECT_TRUE(SameBits(*minusZero, -0.0)) << "the sign of a zero is kept";
}

TEST(NewRunForm, ATypedSlopeSetsVyToVxTimesIt) {
  // With vx at 0.004 and vy bounded by 0.01, slopes run from -2.5 to 2.5. So "-5/2" lands on the
  // bound and is taken, "3" gives 0.012 and "2.5000001" gives 0.0100000004, both refused.
  constexpr double vx = KRun.Velocity.X;
  // The expected vy is written as vx * p / q, which multiplies first. The result is compared bit
  // for bit, and vx * (p / q) could round to a different last digit.
  struct Case {
    const char* name;
    QString slope;
    std::optional<double> vy;  // none: vy stays and the slope is wrong
    QString message;
  } const cases[] = {
      {"a decimal", "0.25", vx * 0.25, {}},
      {"a fraction", "1/3", vx * 1.0 / 3.0, {}},
      {"a negative fraction", "-2/3", vx * -2.0 / 3.0, {}},
      {"a negative q", "1/-7", vx * 1.0 / -7.0, {}},
      {"blanks around p and q", " 2 /\t5 ", vx * 2.0 / 5.0, {}},
      {"a slope of 0", "0", 0.0, {}},
      {"q is 0", "1/0", {}, "q must not be 0"},
      {"p/q of decimals", "1.5/2", {}, "not a slope: p/q takes whole numbers"},
      {"two slashes", "1/2/3", {}, "not a slope: p/q takes whole numbers"},
      {"an empty q", "1/", {}, "not a slope: p/q takes whole numbers"},
      {"junk", "steep", {}, "not a slope: a decimal or p/q"},
      {"NaN", "nan", {}, "not a slope: a decimal or p/q"},
      {"empty", "", {}, "enter a slope: a decimal or p/q"},
      {"vy out of range", "3", {}, "gives vy = 0.012: out of range"},
      {"vy on the bound", "-5/2", -0.01, {}},
      {"vy just out of range", "2.5000001", {}, "gives vy = 0.0100000004: out of range"},
      {"a huge slope", "1e308", {}, "gives vy = 4e+305: out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNewRunForm form(KRun);
    form.Edit(TRunField::Slope, c.slope);
    EXPECT_EQ(form.Text(TRunField::Slope), c.slope) << "the slope keeps what was typed";
    EXPECT_EQ(form.Message(TRunField::Slope), c.message);
    // A slope that sets no vy must be marked wrong, and one that sets vy must not be.
    EXPECT_EQ(form.Wrong(TRunField::Slope), !c.vy.has_value());
    const std::optional<TRunStart> run = form.Run();
    ASSERT_EQ(run.has_value(), c.vy.has_value());
    // A refused slope must not leave a half-made change: vy keeps the text it had, and the form
    // gives no run although its other fields are still valid.
    if (!c.vy) {
      EXPECT_EQ(form.Text(TRunField::VelocityY), "0.002") << "vy stays";
      continue;
    }
    // The start and vx must come through untouched, since a slope changes vy alone.
    EXPECT_TRUE(SameRun(*run, {KRun.Point, {vx, *c.vy}}));
    // The vy field shows the computed value in its shortest form, so for "0.25" it reads "0.001".
    EXPECT_EQ(form.Text(TRunField::VelocityY), ShortestText(*c.vy));
  }
}

TEST(NewRunForm, ATypedSlopeNeedsAVxToScale) {
  struct Case {
    const char* name;
    QString vx;
    QString message;
  } const cases[] = {
      {"vx is 0", "0", "vx is 0: no slope sets vy"},
      {"vx is -0", "-0", "vx is 0: no slope sets vy"},
      {"vx is wrong", "fast", "needs a valid vx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNewRunForm form(KRun);
    // vx has to be edited before the slope, because an edit of vx rewrites the slope and would
    // wipe the message being tested.
    form.Edit(TRunField::VelocityX, c.vx);
    form.Edit(TRunField::Slope, "1/2");
    EXPECT_EQ(form.Message(TRunField::Slope), c.message);
    EXPECT_TRUE(form.Wrong(TRunField::Slope));
    EXPECT_EQ(form.Text(TRunField::VelocityY), "0.002");
    // With vx at 0 and vy at 0.002 the velocity itself is a valid vertical run; it is the wrong
    // slope that holds the run back.
    EXPECT_FALSE(form.Run().has_value());
  }
}

// vx or vy typed: the slope shows vy / vx, or says why it cannot; a vertical run is no fault.
TEST(NewRunForm, TheSlopeFollowsVxAndVy) {
  // The slope shown is vy / vx from the offered 0.004 and 0.002: vx 0.001 gives 2 and vy -0.001
  // gives -0.25. With vx at 5e-324 the quotient overflows a double, so there is a message in place
  // of a number, yet the run is valid.
  struct Case {
    const char* name;
    TRunField field;
    QString text;
    QString slope;
    QString message;
    bool runs;
  } const cases[] = {
      {"vx", TRunField::VelocityX, "0.001", "2", {}, true},
      {"vy", TRunField::VelocityY, "-0.001", "-0.25", {}, true},
      {"a long slope", TRunField::VelocityY, "0.003", ShortestText(0.003 / 0.004), {}, true},
      {"vertical", TRunField::VelocityX, "0", {}, "none: vx is 0", true},
      {"vx almost 0", TRunField::VelocityX, "5e-324", {}, "too steep to show", true},
      {"vx wrong", TRunField::VelocityX, "0.5", {}, "needs a valid vx and vy", false},
      {"vy wrong", TRunField::VelocityY, "", {}, "needs a valid vx and vy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNewRunForm form(KRun);
    EXPECT_EQ(form.Text(TRunField::Slope), "0.5") << "the offered run's slope";
    // A wrong slope is put in first, so each case also shows that an edit of vx or vy replaces it
    // and clears its error.
    form.Edit(TRunField::Slope, "9/0");
    form.Edit(c.field, c.text);
    EXPECT_EQ(form.Text(TRunField::Slope), c.slope);
    EXPECT_EQ(form.Message(TRunField::Slope), c.message);
    // The slope may carry a message here without being wrong: when vx or vy is bad, the fault is
    // counted on that field, not on the slope computed from it.
    EXPECT_FALSE(form.Wrong(TRunField::Slope)) << "a wrong slope gives way to vx and vy";
    EXPECT_EQ(form.Run().has_value(), c.runs);
  }
  // The opposite case: the start has no bearing on the direction, so editing it must neither
  // recompute the slope nor clear its error.
  TNewRunForm form(KRun);
  form.Edit(TRunField::Slope, "9/0");
  form.Edit(TRunField::StartX, "2");
  EXPECT_EQ(form.Text(TRunField::Slope), "9/0") << "the start leaves the slope alone";
  EXPECT_TRUE(form.Wrong(TRunField::Slope));
}

TEST(NewRunForm, ARunIsGivenOnlyWhenEveryFieldIsRight) {
  struct Case {
    const char* name;
    TRunField field;
    QString wrong;
    QString message;  // on the field itself, or on vy for a ball that would not move
  } const cases[] = {
      {"start x", TRunField::StartX, "8", KCoordinateRange},
      {"start y", TRunField::StartY, "-9", KCoordinateRange},
      {"vx", TRunField::VelocityX, "0.02", KComponentRange},
      {"vy", TRunField::VelocityY, "x", KNotANumber},
      {"the slope", TRunField::Slope, "1/0", "q must not be 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNewRunForm form(KRun);
    // The field's own text is kept so that it can be put back later, which for the slope is the
    // "0.5" computed from the offered run.
    const QString right = form.Text(c.field);
    form.Edit(c.field, c.wrong);
    EXPECT_EQ(form.Message(c.field), c.message);
    EXPECT_FALSE(form.Run().has_value());
    for (const TRunField other : {TRunField::StartX, TRunField::StartY, TRunField::VelocityX,
                                  TRunField::VelocityY, TRunField::Slope}) {
      // One mistake must mark one field. A bad vx, for example, leaves the slope without a number
      // but not marked wrong.
      if (other != c.field) {
        EXPECT_FALSE(form.Wrong(other)) << static_cast<int>(other);
      }
    }
    // Typing the old text again must be enough to recover, with no error left behind from the
    // wrong entry.
    form.Edit(c.field, right);
    EXPECT_TRUE(form.Run().has_value()) << "right again";
  }

  // Each zero is a valid component by itself, and after the first edit the run is still a vertical
  // one. The pair has no direction, which is a fault of the two together, reported on vy. The -0
  // shows that the sign of a zero does not count as movement.
  TNewRunForm still(KRun);
  still.Edit(TRunField::VelocityX, "0");
  still.Edit(TRunField::VelocityY, "-0");
  EXPECT_EQ(still.Message(TRunField::VelocityY), "vx and vy both 0: the ball would not move");
  EXPECT_FALSE(still.Run().has_value());
  // The edit is made in vx while the message stood on vy, so the check of the pair must run again
  // whichever of the two changes.
  still.Edit(TRunField::VelocityX, "1e-9");
  EXPECT_TRUE(still.Run().has_value()) << "vx alone moves it: vy says so at once";
}

// Untouched, the form gives back the run it was offered, to the last bit.
TEST(NewRunForm, AnOfferedRunComesBackBitForBit) {
  // Values where a round trip through text is most likely to slip: the last doubles inside the
  // open bounds of a coordinate, components on their closed bounds, negative zeros, the smallest
  // subnormal and the smallest normal double, and 1/3, which has no short decimal.
  std::vector<TRunStart> runs = {
      KRun,
      KFirstOffer,
      {{std::nextafter(-8.0, 0.0), std::nextafter(8.0, 0.0)}, {0.01, -0.01}},
      {{-0.0, std::numeric_limits<double>::denorm_min()}, {-0.0, 1e-5}},
      {{0.1, 1.0 / 3.0}, {std::nextafter(0.01, 0.0), -std::numeric_limits<double>::min()}},
  };
  // A fixed seed draws the same 2000 runs each time, so a failure can be repeated.
  SetUniformRandomState(0x5EED);
  for (int i = 0; i < 2000; ++i) {
    TRunStart drawn = DrawRunStart([] { return UniformRandom(); });
    // Drawn velocities point up and right; chosen ones go every way.
    if (i % 2) drawn.Velocity.X = -drawn.Velocity.X;
    // The two remainders together give all four sign pairs within any six draws in a row: i = 0
    // flips neither, 1 flips both, 2 flips vy alone and 3 flips vx alone.
    if (i % 3) drawn.Velocity.Y = -drawn.Velocity.Y;
    runs.push_back(drawn);
  }
  for (const TRunStart& run : runs) {
    // The form is const, so no edit can come between taking the run and giving it back.
    const TNewRunForm form(run);
    const std::optional<TRunStart> back = form.Run();
    ASSERT_TRUE(back.has_value()) << form.Text(TRunField::StartX).toStdString();
    EXPECT_TRUE(SameRun(*back, run)) << form.Text(TRunField::VelocityY).toStdString();
  }

  // The shortest digits that read back to the same double: 0.1 needs one, 1/3 needs sixteen. The
  // sign of a zero is written, and a small value takes an exponent of two digits.
  struct Shown {
    double value;
    const char* text;
  } const shortest[] = {{0.1, "0.1"},
                        {-0.0, "-0"},
                        {1e-5, "1e-05"},
                        {0.004, "0.004"},
                        {1.0 / 3.0, "0.3333333333333333"},
                        {-7.25, "-7.25"}};
  for (const Shown& s : shortest) EXPECT_EQ(ShortestText(s.value), s.text);
}

TEST(NewRunForm, OffersTheCurrentRunOrBeforeTheFirstTheCommandLinesChoice) {
  // A replay with a length but no run yet. The offer is then KFirstOffer, with the start and the
  // velocity each replaced on its own if the choice gives it.
  TReplay replay;
  replay.SetRunLength(10);
  EXPECT_TRUE(SameRun(OfferedRun(replay, {}), KFirstOffer));
  const TRunChoice start{TVector2{0.5, -3.0}, std::nullopt};
  EXPECT_TRUE(SameRun(OfferedRun(replay, start), {{0.5, -3.0}, KFirstOffer.Velocity}));
  const TRunChoice velocity{std::nullopt, TVector2{-0.001, 0.007}};
  EXPECT_TRUE(SameRun(OfferedRun(replay, velocity), {KFirstOffer.Point, {-0.001, 0.007}}));

  // Differs from both KFirstOffer and the choice, so the check below can tell which one was
  // offered.
  const TRunStart current{{3.5, 1.0 / 3.0}, {-0.003, 0.0071}};
  replay.NewRun(current);
  EXPECT_TRUE(SameRun(OfferedRun(replay, start), current)) << "the run wins over the choice";
}

// A slope, then a step length, give the velocity: vx and vy scaled to that length along the
// slope, in the shortest digits that read back to the same doubles; vx, vy or a slope renew the
// step length shown.
TEST(NewRunForm, SlopeAndStepLengthGiveTheVelocity) {
  // A length L along slope s gives vx = L / sqrt(1 + s * s) and vy = s * vx. For slope 1/2 and
  // 0.00707106781186548 that is 0.0063245... and half of it, 0.0031622...
  struct Case {
    const char* name;
    const char* slope;
    const char* stepLength;
    double vx;
    double vy;
  } const cases[] = {
      {"slope 1/2 at the default draw's mean", "1/2", "0.00707106781186548", 0.00632455532033676,
       0.00316227766016838},
      {"slope 1/2, shorter", "1/2", "0.00447213595499958", 0.004, 0.002},
      {"a negative slope", "-1", "0.005", 0.0035355339059327377, -0.0035355339059327377},
      {"flat", "0", "0.003", 0.003, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNewRunForm form({{0.1, 0.2}, {0.004, 0.0024721}});
    // The slope goes first to fix the direction: "1/2" sets vy to 0.002, a length of about
    // 0.00447. The step length then scales both components, by about 1.58 in the first case. In
    // the other order the slope would change the length just typed.
    form.Edit(TRunField::Slope, c.slope);
    form.Edit(TRunField::StepLength, c.stepLength);
    EXPECT_FALSE(form.Wrong(TRunField::StepLength))
        << form.Message(TRunField::StepLength).toStdString();
    const std::optional<TRunStart> run = form.Run();
    ASSERT_TRUE(run.has_value());
    // The tolerance is about eleven steps between neighbouring doubles at this size: room for the
    // rounding of the square root and the scaling, but not for a lost digit.
    EXPECT_NEAR(run->Velocity.X, c.vx, 1e-17);
    EXPECT_NEAR(run->Velocity.Y, c.vy, 1e-17);
    EXPECT_NEAR(std::hypot(run->Velocity.X, run->Velocity.Y), std::stod(c.stepLength), 1e-17);
    // Shortest round-trip digits: the text reads back to the velocity, and a digit fewer would
    // not.
    EXPECT_EQ(form.Text(TRunField::VelocityX), ShortestText(run->Velocity.X));
    EXPECT_EQ(form.Text(TRunField::VelocityY), ShortestText(run->Velocity.Y));
    EXPECT_EQ(form.Text(TRunField::StepLength), c.stepLength) << "keeps what was typed";
  }
}

TEST(NewRunForm, StepLengthFollowsTheVelocityAndRefusesWhatCannotBe) {
  TNewRunForm form({{0.1, 0.2}, {0.004, 0.002}});
  // The field is filled from the offered velocity before anything is typed.
  EXPECT_EQ(form.Text(TRunField::StepLength), ShortestText(std::hypot(0.004, 0.002)));
  form.Edit(TRunField::VelocityY, "0.003");
  // The components 0.004 and 0.003 make a 3-4-5 triangle, so the length shown is 0.005 exactly as
  // text.
  EXPECT_EQ(form.Text(TRunField::StepLength), "0.005");
  // All rows are typed into the same form, whose velocity stays 0.004, 0.003. The last one asks
  // for four times the length 0.005, which would give 0.016 and 0.012, both above 0.01.
  struct Case {
    const char* typed;
    QString message;
  } const cases[] = {
      {"", "enter a step length"},
      {"x", "not a number"},
      {"0", "must be above 0"},
      {"-0.001", "must be above 0"},
      {"0.02", "gives vx, vy = 0.016, 0.012: out of range"},
  };
  for (const Case& c : cases) {
    form.Edit(TRunField::StepLength, c.typed);
    EXPECT_TRUE(form.Wrong(TRunField::StepLength)) << c.typed;
    EXPECT_EQ(form.Message(TRunField::StepLength), c.message) << c.typed;
    EXPECT_FALSE(form.Run().has_value()) << c.typed;
    // A refused length must not scale the velocity, and the next row relies on that to start from
    // the same one.
    EXPECT_EQ(form.Text(TRunField::VelocityX), "0.004") << "vx stays";
  }
  // With both components at 0 there is nothing to scale: a length alone does not say which way to
  // go. The slope, being vy / vx, has no value here either.
  form.Edit(TRunField::VelocityX, "0");
  form.Edit(TRunField::VelocityY, "0");
  form.Edit(TRunField::StepLength, "0.005");
  EXPECT_EQ(form.Message(TRunField::StepLength),
            "needs a direction: a valid vx and vy, or a slope");
}

// The steps field reads a run's length as Run Length does, with its message.
TEST(NewRunForm, StepsAreARunLength) {
  // The second argument is the number of steps offered, shown as plain digits without grouping.
  TNewRunForm form({{0.1, 0.2}, {0.004, 0.002}}, 3'000);
  EXPECT_EQ(form.Text(TRunField::Steps), "3000");
  EXPECT_EQ(form.Steps(), 3'000);
  // A power, grouped digits, an exponent and plain digits must all read as the same whole number.
  for (const char* typed : {"10^6", "1 000 000", "1e6", "1000000"}) {
    form.Edit(TRunField::Steps, typed);
    EXPECT_EQ(form.Steps(), 1'000'000) << typed;
    EXPECT_FALSE(form.Wrong(TRunField::Steps)) << typed;
  }
  form.Edit(TRunField::Steps, "10^9");
  EXPECT_TRUE(form.Wrong(TRunField::Steps));
  // The expected text is taken from RunLength itself, so this holds when the wording changes and
  // fails if the form makes up a message of its own.
  EXPECT_EQ(form.Message(TRunField::Steps).toStdString(), RunLength::Problem("10^9"));
  // The start and velocity are valid here, so it is the wrong steps field alone that withholds the
  // run.
  EXPECT_FALSE(form.Run().has_value());
}

}  // namespace
