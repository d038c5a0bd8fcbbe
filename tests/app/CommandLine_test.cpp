/*
 * Checks how the program's command line is turned into an action, options and messages. Most tests
 * are tables: each row holds arguments without the program name, the body prepends "caromel",
 * calls ParseCommandLine in-process and compares the result's Action first, because Options are
 * meaningful mainly when that is Run. Refused lines are checked for a message that ends or stays
 * on one line. Further tests take parsed options on to CommandLinePair, and check CompareSideFile
 * and QuotedValue directly. The last tests start the built executable as a child process and judge
 * it by its exit code and its output streams.
 */
#include "app/startup/CommandLine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <string>

#include "common/TessaryCommon.h"

namespace {

// A row for the seed, the help and version switches, and the options meant for Qt. Rows are filled
// by position, so a new field belongs at the end with a default, or the existing rows shift.
struct ArgsCase {
  const char* name;
  QStringList args;
  TCommandLineAction action;
  // Empty means that no seed is expected in the options, which differs from a seed of 0: the
  // zeroSeed row wants a present value of 0.
  std::optional<std::uint32_t> seed;
  QStringList forQt = {};  // what QApplication is given, after the program name
};

class CommandLineArgs : public ::testing::TestWithParam<ArgsCase> {};

// Runs one row of the table below. The seed is compared whatever the action, while the Qt
// arguments are looked at for Run alone and the message for ExitUsage alone.
TEST_P(CommandLineArgs, ParseToTheRightAction) {
  const ArgsCase& c = GetParam();
  // The parser expects the program's name as argument 0, as in argv, so it is put in front of the
  // row's own arguments.
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
  EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
  // This holds for refused lines too: "--seed 3 -session" must leave the seed empty although 3 was
  // readable, so a partly read line does not hand out options.
  EXPECT_EQ(r.Options.Seed, c.seed);
  if (c.action == TCommandLineAction::Run) {
    QStringList forQt;
    // ForQt holds positions in the whole list, where the program's name is 0, hence the i - 1. In
    // the qtAmongOurs row the positions 1, 2, 5, 6 and 7 give "-platform xcb -reverse --display
    // :1", leaving out "--seed 5" at 3 and 4. QStringList::value returns an empty string for a
    // position out of range, so a wrong index fails the comparison instead of crashing.
    for (const int i : r.Options.ForQt) forQt << c.args.value(i - 1);
    EXPECT_EQ(forQt, c.forQt);
  }
  if (c.action == TCommandLineAction::ExitUsage) {
    EXPECT_TRUE(r.Output.contains("caromel --help")) << r.Output.toStdString();
    // With the check below, the single newline has to be the last character. Rows with newlines
    // inside an argument therefore also show that these are not copied into the message.
    EXPECT_EQ(r.Output.count(u'\n'), 1) << "one line: the problem, then the advice";
    EXPECT_TRUE(r.Output.endsWith(u'\n'));
  }
}

using enum TCommandLineAction;
// The seed must fit in 32 bits: 4294967295 (0xFFFFFFFF) is taken, while 4294967296 and 0x100000000
// are one too many. Blanks and tabs around it are dropped, but a newline is refused. A Qt option
// that takes a value consumes the next argument whatever it looks like, so "--version" after
// "-qwindowtitle" is a title and the action stays Run. The name of each row becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineArgs,
    ::testing::Values(
        ArgsCase{"none", {}, Run, std::nullopt},
        ArgsCase{"decimalSeed", {"--seed", "12345"}, Run, 12345u},
        ArgsCase{"equalsForm", {"--seed=7"}, Run, 7u},
        ArgsCase{"hexSeed", {"--seed", "0xDEADbeef"}, Run, 0xDEADBEEFu},
        ArgsCase{"largestSeed", {"--seed", "4294967295"}, Run, 0xFFFFFFFFu},
        ArgsCase{"zeroSeed", {"--seed", "0"}, Run, 0u},
        ArgsCase{"help", {"--help"}, ExitOk, std::nullopt},
        ArgsCase{"version", {"--version"}, ExitOk, std::nullopt},
        ArgsCase{"seedTooLarge", {"--seed", "4294967296"}, ExitUsage, std::nullopt},
        ArgsCase{"hexTooWide", {"--seed", "0x100000000"}, ExitUsage, std::nullopt},
        ArgsCase{"negativeSeed", {"--seed", "-1"}, ExitUsage, std::nullopt},
        ArgsCase{"lettersSeed", {"--seed", "abc"}, ExitUsage, std::nullopt},
        ArgsCase{"bareHexPrefix", {"--seed", "0x"}, ExitUsage, std::nullopt},
        ArgsCase{"blankInSeed", {"--seed", "1 2"}, ExitUsage, std::nullopt},
        ArgsCase{"blanksAroundSeed", {"--seed", " \t1 "}, Run, 1u},
        ArgsCase{"blanksAroundHexSeed", {"--seed=\t0x10 "}, Run, 16u},
        ArgsCase{"newlineBeforeSeed", {"--seed", "\n1"}, ExitUsage, std::nullopt},
        ArgsCase{"newlineInSeedStaysOneLine", {"--seed", "1\n2\n3"}, ExitUsage, std::nullopt},
        ArgsCase{"dollarSeed", {"--seed", "$FF"}, ExitUsage, std::nullopt},
        ArgsCase{"twoUnknownOptions", {"--fast", "--faster"}, ExitUsage, std::nullopt},
        ArgsCase{"unknownOptionWithNewline", {"--fa\nst"}, ExitUsage, std::nullopt},
        ArgsCase{"missingValue", {"--seed"}, ExitUsage, std::nullopt},
        ArgsCase{"twoSeeds", {"--seed", "1", "--seed", "2"}, ExitUsage, std::nullopt},
        ArgsCase{"unknownOption", {"--fast"}, ExitUsage, std::nullopt},
        ArgsCase{"strayArgument", {"file.txt"}, ExitUsage, std::nullopt},
        // Qt's own options go to QApplication, in their order, values and all.
        ArgsCase{"qtStyle", {"-style", "Fusion"}, Run, std::nullopt, {"-style", "Fusion"}},
        ArgsCase{"qtStyleEquals", {"--style=Fusion"}, Run, std::nullopt, {"--style=Fusion"}},
        ArgsCase{"qtSession", {"-session", "1a2b_3c"}, Run, std::nullopt, {"-session", "1a2b_3c"}},
        ArgsCase{"qtAmongOurs",
                 {"-platform", "xcb", "--seed", "5", "-reverse", "--display", ":1"},
                 Run,
                 5u,
                 {"-platform", "xcb", "-reverse", "--display", ":1"}},
        ArgsCase{"qtValueLooksLikeOurs",
                 {"-qwindowtitle", "--version"},
                 Run,
                 std::nullopt,
                 {"-qwindowtitle", "--version"}},
        ArgsCase{"qtStyleThenVersion", {"-style", "Fusion", "--version"}, ExitOk, std::nullopt},
        ArgsCase{"qtStyleThenHelp", {"-style", "Fusion", "-h"}, ExitOk, std::nullopt},
        ArgsCase{"qtMissingValue", {"--seed", "3", "-session"}, ExitUsage, std::nullopt},
        ArgsCase{"qtEqualsNotTaken", {"-session=abc"}, ExitUsage, std::nullopt},
        ArgsCase{"qtFlagWithValue", {"-reverse=yes"}, ExitUsage, std::nullopt},
        ArgsCase{"misspeltQtOption", {"-stlye", "Fusion"}, ExitUsage, std::nullopt},
        ArgsCase{"qtOptionAfterEndOfOptions", {"--", "-reverse"}, ExitUsage, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// The real program, with no display at all: a bad command line must end before any window
// is attempted, with status 2 and a message on stderr.
// Start and velocity chosen on the command line.
struct ChoiceCase {
  // Unlike the other tables' names, one of these holds blanks, which the name generator of this
  // table takes out.
  const char* name;
  QStringList args;
  TCommandLineAction action;
  // Empty means the option was not given, and the parsed option must then be empty as well. Rows
  // for ExitUsage leave both out, since they are not compared.
  std::optional<TVector2> start = std::nullopt;
  std::optional<TVector2> velocity = std::nullopt;
};

class CommandLineChoices : public ::testing::TestWithParam<ChoiceCase> {};

// Accepted rows compare both choices, so a row that gives only a start also proves that no
// velocity was set, and the other way round. Refused rows check only the action and the shape of
// the message.
TEST_P(CommandLineChoices, TakeGoodValuesAndRefuseTheRest) {
  const ChoiceCase& c = GetParam();
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
  EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
  if (c.action == TCommandLineAction::Run) {
    EXPECT_EQ(r.Options.FirstRun.Start, c.start);
    EXPECT_EQ(r.Options.FirstRun.Velocity, c.velocity);
  } else {
    EXPECT_EQ(r.Output.count(u'\n'), 1) << "one line: the problem, then the advice";
  }
}

// A start must lie strictly inside the walls: 7.999 is taken and 8 is not. The velocity limit is
// on each component, not on the length: -0.01,0.01 is about 0.0141 long and still accepted, while
// 0.0101,0 is refused. "0,-0" counts as rest, since negative zero equals zero. A value that begins
// with a minus sign may stand as the next argument without being mistaken for an option. Blanks
// may surround each number but not split it.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineChoices,
    ::testing::Values(
        ChoiceCase{"start", {"--start", "0.5,-3"}, Run, TVector2{0.5, -3}},
        ChoiceCase{"startNearWalls", {"--start=-7.999,7.999"}, Run, TVector2{-7.999, 7.999}},
        ChoiceCase{"velocity",
                   {"--velocity", "0.004,2.4721e-3"},
                   Run,
                   std::nullopt,
                   TVector2{0.004, 0.0024721}},
        ChoiceCase{"velocityNegativeAsNextArgument",
                   {"--velocity", "-0.01,0.01"},
                   Run,
                   std::nullopt,
                   TVector2{-0.01, 0.01}},
        ChoiceCase{
            "velocityAlongAnAxis", {"--velocity=0,-0.003"}, Run, std::nullopt, TVector2{0, -0.003}},
        ChoiceCase{"both with a seed",
                   {"--seed", "9", "--start", "1,2", "--velocity", "0.001,0.002"},
                   Run,
                   TVector2{1, 2},
                   TVector2{0.001, 0.002}},
        ChoiceCase{"startOnTheWall", {"--start", "8,0"}, ExitUsage},
        ChoiceCase{"startBeyondTheWall", {"--start", "0,-8.5"}, ExitUsage},
        ChoiceCase{"startOneNumber", {"--start", "1"}, ExitUsage},
        ChoiceCase{"startThreeNumbers", {"--start", "1,2,3"}, ExitUsage},
        ChoiceCase{"startWithBlank", {"--start", "1, 2"}, Run, TVector2{1, 2}},
        ChoiceCase{"startBlanksAroundEach", {"--start", " 1.5 ,\t0.5\t"}, Run, TVector2{1.5, 0.5}},
        ChoiceCase{"startBlankInsideANumber", {"--start", "1 .5,0"}, ExitUsage},
        ChoiceCase{"startNewlineIsNotABlank", {"--start", "1,\n2"}, ExitUsage},
        ChoiceCase{"startOnlyBlanks", {"--start", " , 1"}, ExitUsage},
        ChoiceCase{"velocityBlanksAround",
                   {"--velocity", " 0.001 , 0 "},
                   Run,
                   std::nullopt,
                   TVector2{0.001, 0}},
        ChoiceCase{"startDecimalComma", {"--start", "1,5;2"}, ExitUsage},
        ChoiceCase{"startNotANumber", {"--start", "nan,1"}, ExitUsage},
        ChoiceCase{"startInfinite", {"--start", "inf,1"}, ExitUsage},
        ChoiceCase{"startTwice", {"--start", "1,1", "--start", "2,2"}, ExitUsage},
        ChoiceCase{"velocityTooFast", {"--velocity", "0.0101,0"}, ExitUsage},
        ChoiceCase{"velocityAtRest", {"--velocity", "0,-0"}, ExitUsage},
        ChoiceCase{"velocityLetters", {"--velocity", "fast,slow"}, ExitUsage},
        ChoiceCase{"velocityMissing", {"--velocity"}, ExitUsage}),
    [](const auto& p) {
      // GoogleTest does not accept blanks in a parameterized test's name, so "both with a seed"
      // becomes "bothwithaseed". Names must still differ once their blanks are gone.
      std::string name = p.param.name;
      std::erase(name, ' ');
      return name;
    });

// --run and --speed: how the window starts.
struct StartCase {
  // Rows stop at the last field they need; the defaults below stand for a line without --run and
  // without --speed.
  const char* name;
  QStringList args;
  TCommandLineAction action;
  bool runAtStart = false;
  // Kept apart from 0, which is a valid speed: "--speed=0" must yield a present 0, and a line
  // without the option an empty value.
  std::optional<std::int32_t> speed = std::nullopt;
};

class CommandLineStart : public ::testing::TestWithParam<StartCase> {};

// Checks that the two options are independent: either can be given alone, and together with a seed
// they keep their own values.
TEST_P(CommandLineStart, RunAndSpeed) {
  const StartCase& c = GetParam();
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
  EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
  // A refused line has no options worth comparing, and the row's defaults would say nothing about
  // them.
  if (c.action != TCommandLineAction::Run) return;
  EXPECT_EQ(r.Options.RunAtStart, c.runAtStart);
  EXPECT_EQ(r.Options.Speed, c.speed);
}

// Speeds run from 0 to 1000000, both included, in decimal or hexadecimal. The value 4294967296 is
// 2 to the power 32, which would become 0 if it were cut to 32 bits before the range check, so the
// row shows that the full number is judged. --run is a plain switch, and giving it a value is an
// error rather than being ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineStart,
    ::testing::Values(
        StartCase{"neither", {}, Run}, StartCase{"run", {"--run"}, Run, true},
        StartCase{"speed", {"--speed", "250"}, Run, false, 250},
        StartCase{"speedZero", {"--speed=0"}, Run, false, 0},
        StartCase{"speedHighest", {"--speed", "1000000"}, Run, false, 1'000'000},
        StartCase{"speedBlanksAround", {"--speed", "\t 7 "}, Run, false, 7},
        StartCase{"speedHex", {"--speed", "0x10"}, Run, false, 16},
        StartCase{"runWithSpeedAndSeed", {"--seed", "3", "--run", "--speed", "5"}, Run, true, 5},
        StartCase{"speedTooHigh", {"--speed", "1000001"}, ExitUsage},
        StartCase{"speedFarTooHigh", {"--speed", "4294967296"}, ExitUsage},
        StartCase{"speedNegative", {"--speed", "-1"}, ExitUsage},
        StartCase{"speedFraction", {"--speed", "1.5"}, ExitUsage},
        StartCase{"speedEmpty", {"--speed", ""}, ExitUsage},
        StartCase{"speedMissing", {"--speed"}, ExitUsage},
        StartCase{"speedTwice", {"--speed", "1", "--speed", "2"}, ExitUsage},
        StartCase{"runTakesNoValue", {"--run=yes"}, ExitUsage}),
    [](const auto& p) { return std::string(p.param.name); });

// The outputs written without a window, and how they are drawn.
struct OutputCase {
  // The fields after the action describe the parsed options, not the arguments, so a row with
  // --frame states the resulting window size.
  const char* name;
  QStringList args;
  TCommandLineAction action;
  // In this fixed order, with an empty string in the place of each output not asked for. An
  // accepted row has to list all three places, because the whole list is compared.
  QStringList files = {};  // picture, video, csv
  // The size expected when neither --size nor --frame is given. It covers the whole client area,
  // panel included, and not just the picture.
  QSize size = {784, 564};
  // This is the opposite of View.Trace, which the test negates; the density flag is compared as it
  // is.
  bool point = false, density = false;
  bool square = false, markBall = false;
};

class CommandLineOutputs : public ::testing::TestWithParam<OutputCase> {};

// Refused rows end after the message check. Accepted ones compare the files, the size and every
// view flag, so an option that disturbs a neighbouring setting is caught as well.
TEST_P(CommandLineOutputs, NameTheirFilesAndHowTheyAreDrawn) {
  const OutputCase& c = GetParam();
  const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
  EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
  if (c.action != TCommandLineAction::Run) {
    EXPECT_EQ(r.Output.count(u'\n'), 1) << r.Output.toStdString();
    return;
  }
  EXPECT_EQ((QStringList{r.Options.Picture, r.Options.Video, r.Options.Csv}), c.files);
  // Joining the three names gives an empty string only if none was given, so Exports() must be
  // true exactly when this row names a file. Rows here do not use --coverage or --coverage-plot,
  // which also count as exports and have tests of their own.
  EXPECT_EQ(r.Options.Exports(), !c.files.join(QString()).isEmpty());
  // A --frame height excludes the panel's 68 rows, so 1280x720 must arrive as 1280x788, and the
  // smallest frame of 450x82 as the smallest size, 450x150. The caption does not enlarge it:
  // 641x361 with --caption gives 641x429.
  EXPECT_EQ(r.Options.Size, c.size);
  // The path is drawn unless the point view is asked for, so a row without --point expects Trace
  // to be on.
  EXPECT_EQ(!r.Options.View.Trace, c.point);
  EXPECT_EQ(r.Options.View.Density, c.density);
  EXPECT_EQ(r.Options.View.Square, c.square);
  EXPECT_EQ(r.Options.View.MarkBall, c.markBall);
}

// The video limit, worked out: 16384x16196 leaves frames of 16384x16128, and 16512 x 16256 =
// 268419072 fits. One more row gives 16512 x 16257 = 268435584, which is too many. A GIF of
// 16383x16197 keeps its odd sides, and 16511 x 16257 = 268419327 fits; as MP4 the same size is
// rounded up to 16384x16130, and 16512 x 16258 = 268452096 does not. A still picture is not bound
// by this and may reach 16384x16384. In --window-frame, "0x25" means 0 by 25 and is not a
// hexadecimal number.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineOutputs,
    ::testing::Values(
        OutputCase{"none", {}, Run, {"", "", ""}},
        OutputCase{"picture", {"--picture", "a.png"}, Run, {"a.png", "", ""}},
        OutputCase{"upperCaseExtension", {"--picture", "A.PNG"}, Run, {"A.PNG", "", ""}},
        OutputCase{"allThree",
                   {"--picture", "a.png", "--video", "b.webm", "--csv", "c.csv"},
                   Run,
                   {"a.png", "b.webm", "c.csv"}},
        OutputCase{"gif", {"--video", "b.gif"}, Run, {"", "b.gif", ""}},
        OutputCase{"mp4WithEverything",
                   {"--video", "v.mp4", "--size", " 801 x 601", "--point", "--density"},
                   Run,
                   {"", "v.mp4", ""},
                   {801, 601},
                   true,
                   true},
        OutputCase{"smallestSize",
                   {"--picture", "a.png", "--size", "450x150"},
                   Run,
                   {"a.png", "", ""},
                   {450, 150}},
        OutputCase{"sizeBelowTheMinimum", {"--picture", "a.png", "--size", "449x150"}, ExitUsage},
        OutputCase{"sizeWithoutHeight", {"--picture", "a.png", "--size", "800"}, ExitUsage},
        OutputCase{"sizeWithComma", {"--picture", "a.png", "--size", "800,600"}, ExitUsage},
        OutputCase{"unknownVideoExtension", {"--video", "v.avi"}, ExitUsage},
        OutputCase{"pictureNotPng", {"--picture", "a.jpg"}, ExitUsage},
        OutputCase{"noExtension", {"--csv", "path"}, ExitUsage},
        OutputCase{"emptyName", {"--picture", ""}, ExitUsage},
        OutputCase{"twoPictures", {"--picture", "a.png", "--picture", "b.png"}, ExitUsage},
        OutputCase{"sizeWithoutADrawing", {"--csv", "c.csv", "--size", "800x600"}, ExitUsage},
        OutputCase{"sizeAlone", {"--size", "800x600"}, ExitUsage},
        // A framed window's Copy Run gives its frame; the window itself follows its own.
        OutputCase{"windowFrame",
                   {"--picture", "a.png", "--window-frame", "2x25"},
                   Run,
                   {"a.png", "", ""}},
        OutputCase{"windowFrameInTheWindow", {"--window-frame", "0x25"}, Run, {"", "", ""}},
        OutputCase{"windowFrameTooHigh", {"--window-frame", "0x1001"}, ExitUsage},
        OutputCase{"windowFrameNegative", {"--window-frame", "-1x25"}, ExitUsage},
        // The view is the window's too: it needs no output.
        OutputCase{"pointWindow", {"--point"}, Run, {"", "", ""}, {784, 564}, true},
        OutputCase{"pathInThePointView", {"--csv", "c.csv", "--point"}, ExitUsage},
        OutputCase{"pathOfASquareTable",
                   {"--csv", "c.csv", "--square"},
                   Run,
                   {"", "", "c.csv"},
                   {784, 564},
                   false,
                   false,
                   true},
        OutputCase{"squareAndMarkedWindow",
                   {"--square", "--mark-ball"},
                   Run,
                   {"", "", ""},
                   {784, 564},
                   false,
                   false,
                   true,
                   true},
        OutputCase{"squarePicture",
                   {"--picture", "a.png", "--square"},
                   Run,
                   {"a.png", "", ""},
                   {784, 564},
                   false,
                   false,
                   true},
        OutputCase{"squareTakesNoValue", {"--square=yes"}, ExitUsage},
        // Copy Run's line with an output added: the outputs make the run anyway.
        OutputCase{"runWithAnOutput", {"--run", "--csv", "c.csv"}, Run, {"", "", "c.csv"}},
        OutputCase{"videoThatNeverEnds", {"--video", "v.gif", "--speed", "0"}, ExitUsage},
        OutputCase{
            "pictureAtSpeedZero", {"--picture", "a.png", "--speed", "0"}, Run, {"a.png", "", ""}},
        // A video's frames are the picture above the panel (68 rows less), which the encoder
        // takes up to (w+128)x(h+128) = 268435455, MP4 and WebM with odd sides made even.
        OutputCase{"largestVideo",
                   {"--video", "v.mp4", "--size", "16384x16196"},
                   Run,
                   {"", "v.mp4", ""},
                   {16384, 16196}},
        OutputCase{"videoOneRowTooTall", {"--video", "v.gif", "--size", "16384x16197"}, ExitUsage},
        OutputCase{"gifOddSidesAtTheLimit",
                   {"--video", "v.gif", "--size", "16383x16197"},
                   Run,
                   {"", "v.gif", ""},
                   {16383, 16197}},
        OutputCase{"mp4OddSidesMadeEvenPassTheLimit",
                   {"--video", "v.mp4", "--size", "16383x16197"},
                   ExitUsage},
        OutputCase{"webmTooLarge", {"--video", "v.webm", "--size", "16300x16300"}, ExitUsage},
        OutputCase{"pictureOfTheLargestSize",
                   {"--picture", "a.png", "--size", "16384x16384"},
                   Run,
                   {"a.png", "", ""},
                   {16384, 16384}},
        // --frame is the picture's own size: the window's client is 68 rows higher.
        OutputCase{"frame720p",
                   {"--video", "v.mp4", "--frame", "1280x720"},
                   Run,
                   {"", "v.mp4", ""},
                   {1280, 788}},
        OutputCase{"frameOddSides",
                   {"--picture", "a.png", "--frame", "1281x721"},
                   Run,
                   {"a.png", "", ""},
                   {1281, 789}},
        OutputCase{"smallestFrame",
                   {"--picture", "a.png", "--frame", "450x82"},
                   Run,
                   {"a.png", "", ""},
                   {450, 150}},
        OutputCase{"frameOneRowTooLow", {"--picture", "a.png", "--frame", "450x81"}, ExitUsage},
        OutputCase{"frameOneColumnTooNarrow",
                   {"--picture", "a.png", "--frame", "449x82"},
                   ExitUsage},
        OutputCase{"largestFrame",
                   {"--picture", "a.png", "--frame", "16384x16316"},
                   Run,
                   {"a.png", "", ""},
                   {16384, 16384}},
        OutputCase{"frameBeyondTheLargest",
                   {"--picture", "a.png", "--frame", "16384x16317"},
                   ExitUsage},
        OutputCase{"largestVideoFrame",
                   {"--video", "v.mp4", "--frame", "16384x16128"},
                   Run,
                   {"", "v.mp4", ""},
                   {16384, 16196}},
        OutputCase{
            "videoFrameOneRowTooTall", {"--video", "v.gif", "--frame", "16384x16129"}, ExitUsage},
        OutputCase{"frameAndSize",
                   {"--picture", "a.png", "--frame", "800x600", "--size", "800x668"},
                   ExitUsage},
        OutputCase{"frameWithoutADrawing", {"--csv", "c.csv", "--frame", "800x600"}, ExitUsage},
        OutputCase{"frameWithoutHeight", {"--picture", "a.png", "--frame", "800"}, ExitUsage},
        // The caption is drawn under a picture or a video's frames, nowhere else.
        OutputCase{"captionOfAFramedVideo",
                   {"--video", "v.gif", "--caption", "--frame", "641x361"},
                   Run,
                   {"", "v.gif", ""},
                   {641, 429}},
        OutputCase{"captionAlone", {"--caption"}, ExitUsage},
        OutputCase{"captionWithoutADrawing", {"--csv", "c.csv", "--caption"}, ExitUsage},
        OutputCase{"captionTakesNoValue", {"--picture", "a.png", "--caption=yes"}, ExitUsage}),
    [](const auto& p) { return std::string(p.param.name); });

// How long every run is, and the coverage file.
TEST(CommandLineSteps, TakeTheRangeAndRefuseTheRest) {
  // Local to the test, which walks its rows in a loop instead of making one test per row, so names
  // may contain blanks. A row that leaves out the later fields expects the default length, no
  // coverage file and the stepped model.
  struct Case {
    const char* name;
    QStringList args;
    TCommandLineAction action;
    // Also what a line without --steps must yield, so the rows on coverage that do not set a
    // length repeat PathLength.
    std::int32_t steps = PathLength;
    QString coverage = {};
    TPathModel model = TPathModel::Stepped;
  };
  // A run has from 2 to 100000000 steps, both included. Exponents, powers and groups parted by
  // blanks are read, provided the result is whole and in range: 1e8 is the most allowed, 1e9 is
  // past it and 1.5e0 is not whole. A comma is not accepted as a group separator. Outputs are
  // compared as files and not as text, so "c.csv" and "./c.csv" collide. Naming the same model
  // twice is refused even though both agree.
  const Case cases[] = {
      {"default", {}, TCommandLineAction::Run},
      {"fewest", {"--steps", "2"}, TCommandLineAction::Run, 2},
      {"most", {"--steps", "100000000"}, TCommandLineAction::Run, 100'000'000},
      {"hexadecimal", {"--steps=0x10"}, TCommandLineAction::Run, 16},
      {"blanks around", {"--steps", " 1000 "}, TCommandLineAction::Run, 1000},
      {"a single point", {"--steps", "1"}, TCommandLineAction::ExitUsage},
      {"zero", {"--steps", "0"}, TCommandLineAction::ExitUsage},
      {"one too many", {"--steps", "100000001"}, TCommandLineAction::ExitUsage},
      {"negative", {"--steps", "-5"}, TCommandLineAction::ExitUsage},
      // A length as the window's Run Length reads it.
      {"exponent", {"--steps", "1e8"}, TCommandLineAction::Run, 100'000'000},
      {"power of ten", {"--steps", "10^6"}, TCommandLineAction::Run, 1'000'000},
      {"groups of three", {"--steps", "1 000 000"}, TCommandLineAction::Run, 1'000'000},
      {"exponent past the most", {"--steps", "1e9"}, TCommandLineAction::ExitUsage},
      {"not whole", {"--steps", "1.5e0"}, TCommandLineAction::ExitUsage},
      {"thousands separator", {"--steps", "1,000"}, TCommandLineAction::ExitUsage},
      {"twice", {"--steps", "10", "--steps", "20"}, TCommandLineAction::ExitUsage},
      {"missing", {"--steps"}, TCommandLineAction::ExitUsage},
      {"coverage", {"--coverage", "c.csv", "--steps", "50"}, TCommandLineAction::Run, 50, "c.csv"},
      {"coverage beside the path",
       {"--coverage", "c.csv", "--csv", "p.csv"},
       TCommandLineAction::Run,
       PathLength,
       "c.csv"},
      {"coverage and path in one file",
       {"--coverage", "c.csv", "--csv", "./c.csv"},
       TCommandLineAction::ExitUsage},
      {"coverage not csv", {"--coverage", "c.txt"}, TCommandLineAction::ExitUsage},
      {"coverage with --run",
       {"--coverage", "c.csv", "--run"},
       TCommandLineAction::Run,
       PathLength,
       "c.csv"},
      {"exact model",
       {"--model", "exact", "--steps", "7"},
       TCommandLineAction::Run,
       7,
       {},
       TPathModel::Exact},
      {"stepped model", {"--model=Stepped"}, TCommandLineAction::Run},
      {"unknown model", {"--model", "euler"}, TCommandLineAction::ExitUsage},
      {"two models", {"--model", "exact", "--model", "exact"}, TCommandLineAction::ExitUsage},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure in this pass; without it the failures of different rows
    // would look alike.
    SCOPED_TRACE(c.name);
    const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
    EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
    if (c.action != TCommandLineAction::Run) {
      EXPECT_EQ(r.Output.count(u'\n'), 1) << r.Output.toStdString();
      // Goes on to the next row, since a return here would leave the remaining rows untested.
      continue;
    }
    EXPECT_EQ(r.Options.Steps, c.steps);
    EXPECT_EQ(r.Options.Coverage, c.coverage);
    EXPECT_EQ(r.Options.Model, c.model);
    // Where an accepted row of this table names any output, it names a coverage file, so the
    // coverage name alone decides what Exports() must say.
    EXPECT_EQ(r.Options.Exports(), !c.coverage.isEmpty());
  }
}

// The plot on its own: an SVG or a PNG, beside the other outputs, never in one of their files.
TEST(CommandLinePlotFile, TakesSvgOrPngAndRefusesTheRest) {
  // One row for --coverage-plot; the file name is the only option compared, as the other outputs
  // are covered elsewhere.
  struct Case {
    const char* name;
    QStringList args;
    TCommandLineAction action;
    QString file = {};
  };
  // The extension decides the format and its case does not matter, but the name is kept as typed,
  // so "PLOT.PNG" stays in capitals. A plot may stand beside the other outputs as long as it is a
  // different file: "./a.png" and "a.png" are the same one. It goes with --run but not with
  // --plot.
  const Case cases[] = {
      {"svg", {"--coverage-plot", "plot.svg"}, TCommandLineAction::Run, "plot.svg"},
      {"png in capitals", {"--coverage-plot", "PLOT.PNG"}, TCommandLineAction::Run, "PLOT.PNG"},
      {"with every other output",
       {"--coverage-plot", "p.svg", "--picture", "a.png", "--csv", "a.csv", "--coverage", "c.csv"},
       TCommandLineAction::Run,
       "p.svg"},
      {"pdf", {"--coverage-plot", "plot.pdf"}, TCommandLineAction::ExitUsage},
      {"no extension", {"--coverage-plot", "plot"}, TCommandLineAction::ExitUsage},
      {"empty", {"--coverage-plot", ""}, TCommandLineAction::ExitUsage},
      {"the picture's file",
       {"--picture", "a.png", "--coverage-plot", "./a.png"},
       TCommandLineAction::ExitUsage},
      {"twice", {"--coverage-plot", "a.svg", "--coverage-plot", "b.svg"},
       TCommandLineAction::ExitUsage},
      {"with --run", {"--coverage-plot", "a.svg", "--run"}, TCommandLineAction::Run, "a.svg"},
      {"with --plot alone", {"--coverage-plot", "a.svg", "--plot"}, TCommandLineAction::ExitUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
    EXPECT_EQ(r.Action, c.action) << r.Output.toStdString();
    if (c.action != TCommandLineAction::Run) {
      EXPECT_EQ(r.Output.count(u'\n'), 1) << r.Output.toStdString();
      continue;
    }
    EXPECT_EQ(r.Options.CoveragePlot, c.file);
    // Checked without a condition because each accepted row names a plot file, and that alone must
    // count as an export, even with --run beside it.
    EXPECT_TRUE(r.Options.Exports());
  }
}

// A message quotes at most 60 characters of what it names, and stays one line.
// What a pair asks for; its refusals are the program's (CompareExports).
TEST(CommandLineCompare, TakesThePairAsked) {
  // Each row combines a comparison option with some output, since a pair needs a run to belong to.
  // The expected values are those of the second run's options as typed, before the first run fills
  // any gaps.
  const struct {
    const char* name;
    QStringList args;
    // True only for "--compare models", which is read without regard to case or surrounding
    // blanks: " Models" works. The other rows compare two runs and must leave it false.
    bool models;
    std::optional<TVector2> start, velocity;
  } cases[] = {
      {"models", {"--compare", " Models", "--csv", "p.csv"}, true, {}, {}},
      {"start", {"--compare-start", "1,-2", "--picture", "p.png"}, false, TVector2{1, -2}, {}},
      {"velocity",
       {"--compare-velocity", " 0.001 , 0", "--video", "p.gif"},
       false,
       {},
       TVector2{0.001, 0}},
      {"both",
       {"--compare-start=-7.5,0", "--compare-velocity=0,-0.01", "--coverage", "c.csv"},
       false,
       TVector2{-7.5, 0},
       TVector2{0, -0.01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
    // An assertion rather than an expectation: after a refusal the options mean nothing, so the
    // test stops here and later rows are not run.
    ASSERT_EQ(r.Action, TCommandLineAction::Run) << r.Output.toStdString();
    EXPECT_TRUE(r.Options.Compares());
    EXPECT_EQ(r.Options.CompareModels, c.models);
    EXPECT_EQ(r.Options.CompareStart, c.start);
    EXPECT_EQ(r.Options.CompareVelocity, c.velocity);
  }
  // The reverse case: an ordinary export without a comparison option must not be taken for a pair.
  EXPECT_FALSE(ParseCommandLine({"caromel", "--csv", "p.csv"}).Options.Compares());
}

// The second run of a pair: drawn from its own seed, of its own length and model, each the first
// run's where not given; and where the window and the outputs cannot take the pair.
TEST(CommandLineCompare, MakesTheSecondRunAsked) {
  // The first run is given a length and a model that differ from the usual PathLength and Stepped.
  // A value the second run inherits can thus be told from one that merely fell back to a default.
  TRunRecord first;
  first.Start = {1, 2};
  first.Velocity = {0.001, -0.002};
  first.Steps = 5000;
  first.Model = TPathModel::Exact;
  // The start and velocity that this seed yields, computed directly so that the rows below can
  // expect them. 0x2026 is 8230 in decimal, and the rows use both spellings for the same seed.
  const TRunStart draws = SeedsDraws(0x2026);
  // A given start or velocity wins over the seed's draw, and the draw wins over the first run's
  // value. The seed stays in the record while at least one of the two still comes from it; once
  // both are chosen it no longer describes the run, so the expected record has none. Length and
  // model come from the first run unless given. The models row is different: it copies nothing
  // from the first run and expects PathLength and Stepped, not 5000 and Exact.
  const struct {
    const char* name;
    QStringList args;
    TCompareRecord pair;
  } cases[] = {
      {"models",
       {"--compare", "models", "--run"},
       {TCompareWith::OtherModel, {}, {}, PathLength, TPathModel::Stepped, {}}},
      {"a start", {"--compare-start", "-1,-1", "--run"},
       {TCompareWith::Run, {-1, -1}, first.Velocity, 5000, TPathModel::Exact, {}}},
      {"a seed", {"--compare-seed", "0x2026", "--picture", "p.png"},
       {TCompareWith::Run, draws.Point, draws.Velocity, 5000, TPathModel::Exact, 0x2026}},
      {"a seed and a start", {"--compare-seed", "8230", "--compare-start", "3,3", "--run"},
       {TCompareWith::Run, {3, 3}, draws.Velocity, 5000, TPathModel::Exact, 0x2026}},
      {"a seed, a start and a velocity: chosen",
       {"--compare-seed", "8230", "--compare-start", "3,3", "--compare-velocity", "0,0.01",
        "--run"},
       {TCompareWith::Run, {3, 3}, {0, 0.01}, 5000, TPathModel::Exact, {}}},
      {"its own length and model",
       {"--compare-steps", " 20", "--compare-model", "Stepped", "--csv", "p.csv"},
       {TCompareWith::Run, first.Start, first.Velocity, 20, TPathModel::Stepped, {}}},
  };
  // Read before the loop and compared after it. Parsing a seed and building its pair must not
  // advance the shared generator, or a comparison would change the random numbers of whatever runs
  // next.
  const std::uint32_t generator = UniformRandomState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
    ASSERT_EQ(r.Action, TCommandLineAction::Run) << r.Output.toStdString();
    EXPECT_TRUE(r.Options.Compares());
    // The whole record is compared, so a field that should have been left alone counts as much as
    // the one asked for.
    EXPECT_EQ(CommandLinePair(r.Options, first), c.pair);
  }
  EXPECT_EQ(UniformRandomState(), generator) << "the seed's draws leave the generator alone";
  // Without a comparison option the first run must not leak into the result: the pair is a default
  // record, although first holds values of its own.
  EXPECT_EQ(CommandLinePair(ParseCommandLine({"caromel", "--run"}).Options, first),
            TCompareRecord{});

  // Combinations that fail as a whole although most of their parts are valid. The second run's
  // seed, length and model obey the same limits as the first run's: 0x100000000 is past 32 bits,
  // and 1 is below the fewest steps. Comparing models already fixes the second run, so a seed or a
  // model beside it contradicts it. A coverage plot is not available for a pair, even with a
  // picture there as well.
  const QStringList refused[] = {
      {"--compare-seed", "0x100000000", "--run"},
      {"--compare-steps", "1", "--run"},
      {"--compare-model", "euler", "--run"},
      {"--compare", "models", "--compare-seed", "1", "--run"},
      {"--compare", "models", "--compare-model", "exact", "--picture", "p.png"},
      {"--compare-steps", "100"},  // no run for the window to pair with
      {"--compare-seed", "1", "--coverage-plot", "p.svg", "--picture", "p.png"},
  };
  for (const QStringList& args : refused) {
    const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + args);
    // The arguments are joined into the failure text because these rows have no name to trace.
    EXPECT_EQ(r.Action, TCommandLineAction::ExitUsage) << args.join(u' ').toStdString();
    EXPECT_EQ(r.Output.count(u'\n'), 1) << r.Output.toStdString();
  }
}

// The side is put before the last dot, so "a.b.csv" becomes "a.b-left.csv", and the dot in the
// directory "out.d" is left alone. The extension keeps its case. A name that is all extension gets
// an empty stem, giving "-left.csv".
TEST(CommandLineCompare, NamesEachSidesFileByTheStem) {
  const struct {
    const char* file;
    const char* left;
    const char* right;
  } cases[] = {
      {"path.csv", "path-left.csv", "path-right.csv"},
      {"out.d/path.CSV", "out.d/path-left.CSV", "out.d/path-right.CSV"},
      {"a.b.csv", "a.b-left.csv", "a.b-right.csv"},
      {".csv", "-left.csv", "-right.csv"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(CompareSideFile(c.file, TCompareSide::Left), QString(c.left));
    EXPECT_EQ(CompareSideFile(c.file, TCompareSide::Right), QString(c.right));
  }
}

TEST(CommandLineMessage, QuotesAShortPieceOfALongValue) {
  // Far longer than any sensible value, so a message that echoed it whole would break the size
  // limit checked below.
  const QString huge(100'000, u'7');
  struct Case {
    const char* name;
    QStringList args;
    // Written without the quotation marks, which the check adds on both sides. The text has to
    // match from the opening mark to the closing one, so a longer or shorter piece fails.
    QString quoted;  // what the message quotes
  };
  // Above 60 characters the first 60 are kept and "..." follows; exactly 60 stay as they are. Each
  // control character becomes one question mark, so "1\n2\r3\t" is quoted as "1?2?3?". The values
  // with %1 and %2 matter because QString::arg would replace such markers if the user's text were
  // inserted before a later substitution.
  const Case cases[] = {
      {"seed", {"--seed", huge}, QString(60, u'7') + "..."},
      {"start", {"--start", huge + ",0"}, QString(60, u'7') + "..."},
      {"speed", {"--speed", huge}, QString(60, u'7') + "..."},
      {"unknown option", {"--" + huge}, QString(60, u'7') + "..."},
      {"stray argument", {huge}, QString(60, u'7') + "..."},
      {"exactly 60 stays whole", {"--seed", QString(60, u'x')}, QString(60, u'x')},
      {"control characters", {"--seed", "1\n2\r3\t"}, "1?2?3?"},
      {"placeholder in a value", {"--speed", "%1%2"}, "%1%2"},
      {"placeholder in unknown options", {"--%2", "--b"}, "%2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TCommandLineResult r = ParseCommandLine(QStringList{"caromel"} + c.args);
    ASSERT_EQ(r.Action, TCommandLineAction::ExitUsage);
    EXPECT_TRUE(r.Output.contains("'" + c.quoted + "'")) << r.Output.toStdString();
    // Leaves room for the quoted piece and the fixed wording while ruling out the long value,
    // wherever in the message it might turn up.
    EXPECT_LT(r.Output.size(), 250) << r.Output.toStdString();
    EXPECT_EQ(r.Output.count(u'\n'), 1);
  }
}

// QString counts UTF-16 units, so a cut at 60 can fall inside a character that takes two. With 59
// letters in front, the pair would occupy units 60 and 61; it is dropped whole, leaving 59 letters
// and the dots.
TEST(CommandLineMessage, CutKeepsASurrogatePairWhole) {
  const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB1");  // one character, two units
  const QString value = QString(59, u'a') + pair + "b";
  EXPECT_EQ(QuotedValue(value), QString(59, u'a') + "...");
  // With 58 letters the pair ends exactly at unit 60 and is kept. Only the "b" after it is cut,
  // which is why the dots are still there.
  EXPECT_EQ(QuotedValue(QString(58, u'a') + pair + "b"), QString(58, u'a') + pair + "...");
}

// A row for the real executable, with what must be seen from outside: the exit code and a piece of
// text on each stream.
struct ProcessCase {
  const char* name;
  QStringList args;
  int exitCode;
  // Searched for with contains, which accepts an empty piece in any text, so a row makes a demand
  // only on the stream for which it gives some text.
  const char* stdoutHas;
  const char* stderrHas;
};

class ProgramCommandLine : public ::testing::TestWithParam<ProcessCase> {};

// Starts the executable and waits for it to end by itself. The in-process tests cannot show that
// the parser's result is really printed to the right stream and turned into the exit code before a
// window is opened; this one does.
TEST_P(ProgramCommandLine, ExitsWithoutAWindow) {
  const ProcessCase& c = GetParam();
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Both display variables are removed and the xcb platform is forced, so that a desktop session
  // around the tests cannot help. A program that went on to open its window would fail to find a
  // display and miss the expected exit code.
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", "xcb");
  process.setProcessEnvironment(env);
  // CAROMEL_EXE is a macro that must expand to a string literal, the path of the program, because
  // QStringLiteral works on literals only.
  process.start(QStringLiteral(CAROMEL_EXE), c.args);
  // False if the program could not be started or is still running after 60 seconds. The test ends
  // here in that case, as there would be no exit code or complete output to read.
  ASSERT_TRUE(process.waitForFinished(60000));
  // Checked apart from the code because QProcess::exitCode is only valid after a normal exit; a
  // crash must not pass by chance.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), c.exitCode);
  const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_TRUE(out.contains(c.stdoutHas)) << out.toStdString();
  EXPECT_TRUE(err.contains(c.stderrHas)) << err.toStdString();
  // Scripts and terminals see the same promise as the in-process tests check: one line, and a
  // short one even for the seed of 100000 digits.
  if (c.exitCode == KUsageExitCode) {
    EXPECT_EQ(err.count(u'\n'), 1) << "exactly one line on stderr: " << err.toStdString();
    EXPECT_LT(err.size(), 300) << "a long value is not echoed";
  }
}

// Help and version end with 0 and write to stdout, refused lines end with 2 and write to stderr.
// An unknown option is quoted without its dashes, while the messages about a Qt option's value
// show it as typed. Qt's options are understood before help and version too, so "-style Fusion
// --version" still prints the version. The texts here are parts of the user's messages, so
// rewording one means changing its row.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramCommandLine,
    ::testing::Values(
        ProcessCase{"help", {"--help"}, 0, "--seed <N>", ""},
        ProcessCase{"helpNamesSpeed", {"--help"}, 0, "--speed <S>", ""},
        ProcessCase{"helpNamesRun", {"--help"}, 0, "--run", ""},
        ProcessCase{"helpNamesCaption", {"--help"}, 0, "--caption", ""},
        ProcessCase{"hugeValue", {"--seed", QString(100'000, u'7')}, 2, "", "7777..."},
        ProcessCase{"badSpeed", {"--speed", "1000001"}, 2, "", "bad speed '1000001'"},
        ProcessCase{"version", {"--version"}, 0, "Caromel ", ""},
        ProcessCase{"badSeed", {"--seed", "x1"}, 2, "", "bad seed 'x1'"},
        ProcessCase{"badStart", {"--start", "9,0"}, 2, "", "bad start '9,0'"},
        ProcessCase{"velocityAtRest", {"--velocity", "0,0"}, 2, "", "never move"},
        ProcessCase{"unknownOption", {"--turbo"}, 2, "", "Unknown option 'turbo'"},
        ProcessCase{"qtStyleVersion", {"-style", "Fusion", "--version"}, 0, "Caromel ", ""},
        ProcessCase{"qtSessionHelp", {"-session", "1a2b_3c", "--help"}, 0, "-platform", ""},
        ProcessCase{"qtMissingValue", {"-display"}, 2, "", "Missing value after '-display'."},
        ProcessCase{"helpAllListsQtOptions", {"--help-all"}, 0, "-session <value>", ""},
        ProcessCase{"qtEqualsNotTaken",
                    {"-session=abc"},
                    2,
                    "",
                    "Option '-session' takes its value as the next argument."},
        ProcessCase{"misspeltQtOption", {"-stlye", "Fusion"}, 2, "", "Unknown option 'stlye'."}),
    [](const auto& p) { return std::string(p.param.name); });

// Qt's options reach QApplication: a platform that does not exist is named by Qt itself, which
// then gives up (it aborts; no core file is left behind).
TEST(ProgramQtOptions, ReachQApplication) {
  // The environment is left as it is, since the platform named on the command line is what Qt has
  // to report.
  QProcess process;
  // Runs in the child process before the program is loaded, so the limit applies to the child and
  // not to the test itself. It has to be set before start to have any effect.
  process.setChildProcessModifier([] {
    // Both the soft and the hard limit are 0, so the program cannot raise the size of a core file
    // again.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  });
  // The seed stands in front so that the program has to pick out its own option and pass on the
  // rest. Dropping or misplacing the platform's name would keep it out of Qt's message.
  process.start(QStringLiteral(CAROMEL_EXE),
                {"--seed", "1", "-platform", "caromel-no-such-platform", "-reverse"});
  // This is true for a process that aborts as well. The exit status is not compared, because how
  // Qt gives up is not the point here.
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_TRUE(
      QString::fromLocal8Bit(process.readAllStandardError()).contains("caromel-no-such-platform"));
}

}  // namespace
