/*
 * Turns the argument list into one result: values to use, text to print before exiting, or a
 * one-line problem. ParseCommandLine sets Qt's own options apart, hands the rest to
 * QCommandLineParser and reads the values through the table that Options() builds, whose rows also
 * supply the help text. A run file named on the line is merged next, by its place among the
 * options. The checks that compare options with one another come after that, since they need the
 * merged values. Parsing ends at the first problem found. The functions after it build the second
 * run of a pair, name its files and seed the generator.
 */
#include "app/startup/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "app/outputs/FileNames.h"
#include "app/startup/NumberText.h"
#include "app/outputs/PlotFile.h"
#include "app/runs/RunFile.h"
#include "app/workspace/SceneLayout.h"
#include "app/outputs/VideoLength.h"
#include "app/startup/ValueLimits.h"
#include "app/workspace/RunLength.h"
#include "app/workspace/ViewOptionTable.h"
#include "app/startup/WindowSize.h"
#include "common/TessaryCommon.h"
#include "export/VideoLimits.h"
#include "sim/PlaybackCursor.h"

#ifndef CAROMEL_VERSION
// Must be a string literal: ParseCommandLine joins it to the literals around it, so a bare number
// defined by the build would not compile there.
#define CAROMEL_VERSION "0"
#endif

// Holds the number to lowest..highest, both ends included. Text that is no number and a number out
// of range both give nullopt, so a caller's message has to cover the two cases with one wording.
std::optional<std::int64_t> ParseWholeNumber(const QString& text, std::int64_t lowest,
                                             std::int64_t highest) {
  // Named so that the bytes outlive the string_view that points into them, and so that data and
  // size come from one conversion.
  const QByteArray utf8 = text.toUtf8();
  std::int64_t value = 0;
  if (!TryTextToInteger(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                        KCommandLineIntegers, value)) {
    return std::nullopt;
  }
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// 0xFFFFFFFF is 4294967295, the largest 32-bit state, so the cast loses nothing: 4294967296 and -1
// are refused rather than wrapped.
std::optional<std::uint32_t> ParseSeed(const QString& text) {
  const std::optional<std::int64_t> value = ParseWholeNumber(text, 0, 0xFFFF'FFFFll);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

namespace {

// The kind decides two things in SplitQtArguments: whether the next argument is taken along as the
// value, and whether the form with an equals sign is accepted.
enum class TQtValue {
  None,             // a flag: -reverse
  Separate,         // -session ID
  SeparateOrEquals  // -style Fusion or -style=Fusion
};

// Name holds no dashes; FindQtOption takes them off what was written before it compares.
struct TQtOption {
  std::string_view Name;
  TQtValue Value;
};

// The options that QApplication takes from the command line on X11 (and on Qt's other Linux
// platforms where they apply). Qt accepts each with "-" or "--" in front.
constexpr TQtOption KQtOptions[] = {
    {"platform", TQtValue::Separate},
    {"platformpluginpath", TQtValue::Separate},
    {"platformtheme", TQtValue::Separate},
    {"plugin", TQtValue::Separate},
    {"display", TQtValue::Separate},
    {"name", TQtValue::Separate},
    {"visual", TQtValue::Separate},
    {"geometry", TQtValue::Separate},
    {"qwindowgeometry", TQtValue::Separate},
    {"title", TQtValue::Separate},
    {"qwindowtitle", TQtValue::Separate},
    {"icon", TQtValue::Separate},
    {"qwindowicon", TQtValue::Separate},
    {"session", TQtValue::Separate},
    {"style", TQtValue::SeparateOrEquals},
    {"stylesheet", TQtValue::SeparateOrEquals},
    {"qmljsdebugger", TQtValue::SeparateOrEquals},
    {"reverse", TQtValue::None},
    {"widgetcount", TQtValue::None},
    {"testability", TQtValue::None},
    {"nograb", TQtValue::None},
    {"dograb", TQtValue::None},
};

// The Qt option written as "-name" or "--name", or null.
const TQtOption* FindQtOption(const QString& written) {
  // Takes off one or two dashes and compares the whole rest, case included: -style and --style
  // both match, while ---style leaves -style and matches nothing. The caller must cut off =value
  // first.
  if (!written.startsWith(u'-')) return nullptr;
  const QString name = written.mid(written.startsWith(QLatin1String("--")) ? 2 : 1);
  for (const TQtOption& option : KQtOptions) {
    if (name == QLatin1String(option.Name.data(), static_cast<qsizetype>(option.Name.size()))) {
      return &option;
    }
  }
  return nullptr;
}

// ForQt holds places in the list passed in, not in Ours, whose numbering shifts as Qt's options
// are left out.
struct TSplitArguments {
  QStringList Ours;  // the program name first, as QCommandLineParser expects
  QList<int> ForQt;
  QString Problem;  // a Qt option given in a form Qt would not take; empty when all is well
};

// Sets Qt's options and their values apart from ours, keeping their order. A value is taken from
// the next argument whatever it looks like, as Qt itself does.
TSplitArguments SplitQtArguments(const QStringList& arguments) {
  TSplitArguments split;
  // value(0) gives an empty string for an empty list, where an index would be out of bounds; the
  // loop then has nothing to do.
  split.Ours << arguments.value(0);
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // The -- itself goes along, so that the parser also sees where the options end. A -style after
    // it stays a plain argument.
    if (argument == QLatin1String("--")) {
      split.Ours << arguments.mid(i);
      break;
    }
    // For -style=Fusion the name looked up is -style. The cut serves the lookup and the messages:
    // an option of ours is passed on whole.
    const qsizetype equals = argument.indexOf(u'=');
    const bool hasEquals = equals >= 0;
    const QString written = hasEquals ? argument.left(equals) : argument;  // "-style", "--style"
    const TQtOption* option = FindQtOption(written);
    if (!option) {
      split.Ours << argument;
      continue;
    }
    // For example --reverse=1.
    if (hasEquals && option->Value == TQtValue::None) {
      split.Problem = QStringLiteral("Option '%1' takes no value.").arg(written);
      break;
    }
    // -title=Table is refused here, while -style=Fusion goes on.
    if (hasEquals && option->Value == TQtValue::Separate) {
      split.Problem =
          QStringLiteral("Option '%1' takes its value as the next argument.").arg(written);
      break;
    }
    // -style Fusion at places 3 and 4 adds both places; -style=Fusion at place 3 adds just the
    // one, as its value sits in the same argument.
    split.ForQt << i;
    if (option->Value == TQtValue::None || hasEquals) continue;
    // Tested before the index moves on, or the ++i below would record a place past the end of the
    // list.
    if (i + 1 == arguments.size()) {
      split.Problem = QStringLiteral("Missing value after '%1'.").arg(argument);
      break;
    }
    split.ForQt << ++i;
  }
  return split;
}

// Qt's parser names an unknown option as it was written, whatever its length; ours quotes it
// like any other value. Its other errors name one of our own options.
QString ParseProblem(const QCommandLineParser& parser) {
  const QStringList unknown = parser.unknownOptionNames();
  if (unknown.isEmpty()) return parser.errorText();
  // More than one unknown name is shortened to the first and a count: three unknown options give
  // the first one's name and "2 more".
  if (unknown.size() == 1) {
    return QStringLiteral("Unknown option '%1'.").arg(QuotedValue(unknown[0]));
  }
  // One pass over the placeholders: a "%2" inside the value stays as it is.
  return QStringLiteral("Unknown options '%1' and %2 more.")
      .arg(QuotedValue(unknown[0]), QString::number(unknown.size() - 1));
}

// Built from KQtOptions, the table SplitQtArguments also reads, so an option added there is listed
// here. Options that take either form are shown with the value as a separate argument.
QString QtOptionsHelp() {
  QString text = QStringLiteral("\nQt's options, passed on to Qt:\n");
  for (const TQtOption& option : KQtOptions) {
    text += QStringLiteral("  -%1%2\n")
                .arg(QLatin1String(option.Name.data(), static_cast<qsizetype>(option.Name.size())),
                     option.Value == TQtValue::None ? QString() : QStringLiteral(" <value>"));
  }
  return text;
}

}  // namespace

namespace {

QString SizeText(QSize size) {
  return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}


// Reads an option's one value into the command line. Returns an empty string, or the problem
// for the usage line.
using TReadValue = QString (*)(const QString& value, TCommandLine& options);

// One of the program's options: as --help shows it, and what it sets.
struct TOption {
  QString Name;
  // ParseCommandLine passes this to QCommandLineOption, where a non-empty name makes the option
  // take a value. ArgumentPlaces goes by the same rule when it skips values, so the two agree on
  // which arguments are positional.
  QString ValueName;  // empty for a flag
  QString Help;
  // Exactly one of Read, Flag and View is set in the rows Options() builds. ParseCommandLine tests
  // Flag, then View, and calls Read unchecked for what remains, so a row with none of the three
  // would call a null pointer.
  TReadValue Read = nullptr;           // for an option with a value
  bool TCommandLine::*Flag = nullptr;  // for a flag
  const TViewOptionRow* View = nullptr;  // for a view option's flag
  // Without it a second value is refused. With it Read runs once for each value, and must add to
  // what is there instead of replacing it.
  bool Many = false;                     // may be given more than once, each value read
};

QString ReadSeed(const QString& value, TCommandLine& options) {
  // Assigned before it is tested: on a problem Seed is left empty, and the returned text ends the
  // parsing.
  options.Seed = ParseSeed(value);
  if (options.Seed) return {};
  return QStringLiteral(
             "bad seed '%1': expected a whole number from 0 to 4294967295, decimal "
             "or 0x-hexadecimal")
      .arg(QuotedValue(value));
}

// A start point as --start and --compare-start (name) take it.
QString ReadStartPoint(const char* name, const QString& value, std::optional<TVector2>& start) {
  // One TNumberRange gives the bounds, whether the bounds themselves are allowed, and the words
  // for the message, so a changed limit changes the check and the text together.
  const TNumberRange& range = ValueLimits::StartCoordinate;
  start = ParsePair(value, range.Lowest, range.Highest, range.Open);
  if (start) return {};
  return QStringLiteral("bad %1 '%2': expected two numbers X,Y, each %3")
      .arg(QLatin1String(name), QuotedValue(value), range.Words());
}

// A velocity as --velocity and --compare-velocity (name) take it.
QString ReadStartVelocity(const char* name, const QString& value,
                          std::optional<TVector2>& velocity) {
  const TNumberRange& range = ValueLimits::VelocityComponent;
  // ParsePair judges each component by itself, so 0,0 lies within the range and gets through.
  // ValueLimits::Moves needs both components at once, which is why it is a second test with a
  // message of its own.
  const std::optional<TVector2> v = ParsePair(value, range.Lowest, range.Highest, range.Open);
  velocity = v;
  if (!v) {
    return QStringLiteral("bad %1 '%2': expected two numbers VX,VY, each %3, not both 0")
        .arg(QLatin1String(name), QuotedValue(value), range.Words());
  }
  if (!ValueLimits::Moves(*v)) {
    return QStringLiteral("bad %1 '%2': %3")
        .arg(QLatin1String(name), QuotedValue(value), ValueLimits::NeverMoves());
  }
  return {};
}

QString ReadStart(const QString& value, TCommandLine& options) {
  return ReadStartPoint("start", value, options.FirstRun.Start);
}

QString ReadVelocity(const QString& value, TCommandLine& options) {
  return ReadStartVelocity("velocity", value, options.FirstRun.Velocity);
}

constexpr char KCompareModels[] = "models";

QString ReadCompare(const QString& value, TCommandLine& options) {
  // Spaces around the word and its case do not matter: " Models " is read as models. Whether a
  // pair can be made with the other options is left to CompareProblem.
  if (value.trimmed().toLower() == QLatin1String(KCompareModels)) {
    options.CompareModels = true;
    return {};
  }
  return QStringLiteral("bad compare '%1': expected models").arg(QuotedValue(value));
}

QString ReadCompareStart(const QString& value, TCommandLine& options) {
  return ReadStartPoint("compare-start", value, options.CompareStart);
}

QString ReadCompareVelocity(const QString& value, TCommandLine& options) {
  return ReadStartVelocity("compare-velocity", value, options.CompareVelocity);
}

QString ReadCompareSeed(const QString& value, TCommandLine& options) {
  options.CompareSeed = ParseSeed(value);
  if (options.CompareSeed) return {};
  return QStringLiteral(
             "bad compare-seed '%1': expected a whole number from 0 to 4294967295, decimal or "
             "0x-hexadecimal")
      .arg(QuotedValue(value));
}

// A length as --steps and --compare-steps (name) take it.
QString ReadLength(const char* name, const QString& value, std::int32_t& steps) {
  // Goes by ParseWholeNumber alone; RunLength::Parse, which ReadSteps falls back on, is not tried
  // here. steps is written on success only.
  const std::optional<std::int64_t> read = ParseWholeNumber(value, MinPathLength, MaxPathLength);
  if (!read) {
    return QStringLiteral("bad %1 '%2': expected a whole number from %3 to %4")
        .arg(QLatin1String(name), QuotedValue(value), QString::number(MinPathLength),
             QString::number(MaxPathLength));
  }
  steps = static_cast<std::int32_t>(*read);
  return {};
}

// A model as --model and --compare-model (name) take it.
QString ReadModelName(const char* name, const QString& value, TPathModel& model) {
  // model is written only when one of the two words matched, so on a problem the caller's value
  // stays as it was.
  const QString written = value.trimmed().toLower();
  if (written == QLatin1String(ModelName(TPathModel::Exact))) {
    model = TPathModel::Exact;
  } else if (written == QLatin1String(ModelName(TPathModel::Stepped))) {
    model = TPathModel::Stepped;
  } else {
    return QStringLiteral("bad %1 '%2': expected stepped or exact")
        .arg(QLatin1String(name), QuotedValue(value));
  }
  return {};
}

QString ReadCompareSteps(const QString& value, TCommandLine& options) {
  // An empty CompareSteps stands for the first run's length (see CommandLinePair), so the length
  // is read into a local and stored only when it was good.
  std::int32_t steps = 0;
  QString problem = ReadLength("compare-steps", value, steps);
  if (problem.isEmpty()) options.CompareSteps = steps;
  return problem;
}

QString ReadCompareModel(const QString& value, TCommandLine& options) {
  // The starting value is a placeholder for the call: CompareModel stays empty on a problem, and
  // empty stands for the first run's model.
  TPathModel model = TPathModel::Stepped;
  QString problem = ReadModelName("compare-model", value, model);
  if (problem.isEmpty()) options.CompareModel = model;
  return problem;
}

QString ReadSpeed(const QString& value, TCommandLine& options) {
  const TWholeRange& range = ValueLimits::Speed;
  const std::optional<std::int64_t> speed = ParseWholeNumber(value, range.Lowest, range.Highest);
  if (!speed) {
    return QStringLiteral("bad speed '%1': expected a whole number %2")
        .arg(QuotedValue(value), range.Words());
  }
  options.Speed = static_cast<std::int32_t>(*speed);
  return {};
}

QString ReadDuration(const QString& value, TCommandLine& options) {
  const std::optional<double> seconds = ParseNumber(value);
  // Judges the number alone. Whether a run can be played in that time depends on its length, which
  // a later row or a run file may still change, so ApplyDuration decides that.
  if (!seconds || !ValueLimits::VideoSecondsAllowed(*seconds)) {
    return QStringLiteral("bad duration '%1': expected a number of seconds above 0, at most %2")
        .arg(QuotedValue(value), QString::number(ValueLimits::LongestVideoSeconds));
  }
  options.Duration = seconds;
  return {};
}

// The speed a --duration asks for, once the run's length is known.
QString ApplyDuration(TCommandLine& options) {
  // Called after the run file is merged, since Steps may come from it. It leaves Speed set as if
  // --speed had been given, so the code that follows can go by Speed.
  if (!options.Duration) return {};
  if (options.Video.isEmpty()) return QStringLiteral("--duration goes with --video");
  if (options.Speed)
    return QStringLiteral("--duration and --speed both choose the speed: give one");
  // No speed comes back when the run is too long for the time. The message then works out the
  // shortest time there is, the one at MaxSpeed points a tick.
  options.Speed = SpeedForSeconds(options.Steps, *options.Duration);
  if (options.Speed) return {};
  return QStringLiteral(
             "bad duration '%1': a run of %2 steps plays in no less than %3 s, at %4 points a "
             "tick")
      .arg(QString::number(*options.Duration), QString::number(options.Steps),
           QString::number(VideoSeconds(VideoFrames(options.Steps, MaxSpeed)), 'f', 2),
           QString::number(MaxSpeed));
}

QString ReadSteps(const QString& value, TCommandLine& options) {
  const TWholeRange& range = ValueLimits::Steps;
  // Any whole number, or a length as the Run Length dialog reads it: "1 000 000", 1e6, 10^6.
  std::optional<std::int64_t> steps = ParseWholeNumber(value, range.Lowest, range.Highest);
  // The second reader is asked only where the first gave nothing, which includes a plain number
  // out of range. It gets the same range.
  if (!steps) steps = RunLength::Parse(value.toStdString(), range);
  if (!steps) {
    return QStringLiteral("bad steps '%1': expected a whole number %2")
        .arg(QuotedValue(value), range.Words());
  }
  options.Steps = static_cast<std::int32_t>(*steps);
  return {};
}

QString ReadModel(const QString& value, TCommandLine& options) {
  const QString name = value.trimmed().toLower();
  // Only exact is stored. For stepped, options.Model is left as it started, so this relies on
  // stepped being the default.
  if (name == QLatin1String(ModelName(TPathModel::Exact))) {
    options.Model = TPathModel::Exact;
  } else if (name != QLatin1String(ModelName(TPathModel::Stepped))) {
    return QStringLiteral("bad model '%1': expected stepped or exact").arg(QuotedValue(value));
  }
  return {};
}

// These names are arrays at namespace scope and not literals at the point of use, because ReadFile
// takes one as a template argument, and a string literal cannot be one.
constexpr char KPicture[] = "picture";
constexpr char KVideo[] = "video";
constexpr char KCsv[] = "csv";
constexpr char KCoverage[] = "coverage";
constexpr char KCoveragePlot[] = "coverage-plot";
constexpr char KCoverageMap[] = "coverage-map";
constexpr char KCoverageMapFrom[] = "coverage-map-from";

// The outputs in the order they are read, each with its option's name.
constexpr std::pair<QString TCommandLine::*, const char*> KFileOptions[] = {
    {&TCommandLine::Picture, KPicture},
    {&TCommandLine::Video, KVideo},
    {&TCommandLine::Csv, KCsv},
    {&TCommandLine::Coverage, KCoverage},
    {&TCommandLine::CoveragePlot, KCoveragePlot},
    {&TCommandLine::CoverageMap, KCoverageMap},
};

// An output: one file, named with one of the extensions of what it holds.
template <const char* Name, QStringList (*Extensions)(), QString TCommandLine::*File>
QString ReadFile(const QString& value, TCommandLine& options) {
  // A copy, because the message needs the extensions with a dot in front while the comparison
  // needs them bare; the dots are added once the comparison is done.
  QStringList extensions = Extensions();
  // suffix() is what follows the last dot. RUN.PNG counts as png, while run.png.txt counts as txt
  // and is refused for --picture.
  const QString suffix = QFileInfo(value).suffix().toLower();
  if (value.isEmpty() || !extensions.contains(suffix)) {
    for (QString& e : extensions) e.prepend(u'.');
    return QStringLiteral("bad %1 file '%2': expected a name ending in %3")
        .arg(QLatin1String(Name), QuotedValue(value), extensions.join(QStringLiteral(" or ")));
  }
  options.*File = value;
  // Written one after the other, the second would replace the first.
  for (const auto& [earlier, other] : KFileOptions) {
    // KFileOptions stands in the order in which Options() lists the outputs, which is the order
    // they are read in. The entries before this one are therefore already filled in, and each pair
    // is compared once, when its later option is read. With the two orders out of step a clash
    // could go unnoticed.
    if (earlier == File) break;
    const QString& written = options.*earlier;
    if (!written.isEmpty() && SameFile(written, value)) {
      return QStringLiteral("--%1 and --%2 name the same file '%3'")
          .arg(QLatin1String(other), QLatin1String(Name), QuotedValue(written));
    }
  }
  return {};
}

QStringList PngFiles() {
  return {QStringLiteral("png")};
}
QStringList VideoFiles() {
  QStringList extensions;
  // A format added to the table is accepted here at once; the names shown in the help of --video
  // are written out by hand in Options().
  for (const TVideoFormatRow& row : VideoFormats()) extensions << QLatin1String(row.Extension);
  return extensions;
}
QStringList CsvFiles() {
  return {QStringLiteral("csv")};
}

// WxH within width and height, or the reason it is not, for the option name.
std::optional<QSize> ParseSize(const QString& value, const TWholeRange& width,
                               const TWholeRange& height, const char* name, QString& problem) {
  // Empty parts are kept so that 800x600x is seen as three parts and refused; with them skipped it
  // would pass as 800x600. 800X600 is read like 800x600.
  const QStringList parts = value.split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
  const std::optional<std::int64_t> w =
      parts.size() == 2 ? ParseWholeNumber(parts[0], width.Lowest, width.Highest) : std::nullopt;
  const std::optional<std::int64_t> h =
      parts.size() == 2 ? ParseWholeNumber(parts[1], height.Lowest, height.Highest) : std::nullopt;
  // problem is written on this path alone, so the callers can return it as it stands: empty means
  // that the size was read.
  if (!w || !h) {
    const auto size = [](std::int64_t x, std::int64_t y) {
      return SizeText(QSize(static_cast<int>(x), static_cast<int>(y)));
    };
    problem = QStringLiteral("bad %1 '%2': expected WxH, from %3 to %4")
                  .arg(QLatin1String(name), QuotedValue(value), size(width.Lowest, height.Lowest),
                       size(width.Highest, height.Highest));
    return std::nullopt;
  }
  return QSize(static_cast<int>(*w), static_cast<int>(*h));
}

QString ReadSize(const QString& value, TCommandLine& options) {
  QString problem;
  const std::optional<QSize> size =
      ParseSize(value, ValueLimits::Width, ValueLimits::Height, "size", problem);
  if (size) options.Size = *size;
  return problem;
}

// The picture's own size: the window's client is as wide, and higher by the panel.
QString ReadFrame(const QString& value, TCommandLine& options) {
  QString problem;
  const std::optional<QSize> frame =
      ParseSize(value, ValueLimits::FrameWidth, ValueLimits::FrameHeight, "frame", problem);
  // An 800x600 frame is stored as a client 800 wide and 600 plus PanelHeight high, so later code
  // works with a client size whichever option gave it.
  if (frame) options.Size = *frame + QSize(0, SceneLayout::PanelHeight);
  // The stored size no longer shows which option it came from. VideoFramesProblem needs to know,
  // to name the option and the size as the user wrote them.
  options.Framed = frame.has_value();
  return problem;
}

// The frame a window manager draws around the window whose picture and video these are.
QString ReadWindowFrame(const QString& value, TCommandLine& options) {
  QString problem;
  const std::optional<QSize> frame =
      ParseSize(value, ValueLimits::WindowFrameWidth, ValueLimits::WindowFrameHeight,
                "window-frame", problem);
  if (frame) options.WindowFrame = *frame;
  return problem;
}

// The extension also chooses the kind of output: MapProblem treats csv as the table and the other
// two as pictures.
QStringList CoverageMapFiles() {
  return {QStringLiteral("csv"), QStringLiteral("png"), QStringLiteral("svg")};
}

QString ReadMapGrid(const QString& value, TCommandLine& options) {
  const TWholeRange& side = ValueLimits::MapSide;
  const QStringList parts = value.split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
  const std::optional<std::int64_t> angles =
      parts.size() == 2 ? ParseWholeNumber(parts[0], side.Lowest, side.Highest) : std::nullopt;
  const std::optional<std::int64_t> lengths =
      parts.size() == 2 ? ParseWholeNumber(parts[1], side.Lowest, side.Highest) : std::nullopt;
  if (!angles || !lengths) {
    return QStringLiteral("bad map-grid '%1': expected AxL, directions by step lengths, each %2")
        .arg(QuotedValue(value), side.Words());
  }
  // Directions come first: 32x16 sets 32 directions and 16 step lengths.
  options.MapGrid.Angles = static_cast<int>(*angles);
  options.MapGrid.Lengths = static_cast<int>(*lengths);
  return {};
}

// FROM:TO, two numbers with FROM below TO.
std::optional<std::pair<double, double>> ParseSpan(const QString& value) {
  const QStringList parts = value.split(u':');
  if (parts.size() != 2) return std::nullopt;
  const std::optional<double> from = ParseNumber(parts[0]);
  const std::optional<double> to = ParseNumber(parts[1]);
  // Written as a negated "less than" so that equal ends, which leave no span, are refused, and so
  // would be a value that compares with nothing.
  if (!from || !to || !(*from < *to)) return std::nullopt;
  return std::pair{*from, *to};
}

QString ReadMapAngles(const QString& value, TCommandLine& options) {
  const TNumberRange& range = ValueLimits::MapAngle;
  const std::optional<std::pair<double, double>> span = ParseSpan(value);
  // ParseSpan has settled the order of the ends. Here each is held to the range by itself, so
  // 30:120 is refused for its second end.
  if (!span || !range.Allows(span->first) || !range.Allows(span->second)) {
    return QStringLiteral("bad map-angles '%1': expected FROM:TO in degrees, each %2, FROM below TO")
        .arg(QuotedValue(value), range.Words());
  }
  options.MapGrid.AngleFrom = span->first;
  options.MapGrid.AngleTo = span->second;
  return {};
}

QString ReadMapLengths(const QString& value, TCommandLine& options) {
  const std::optional<std::pair<double, double>> span = ParseSpan(value);
  // The lower end is enough to test, since TO is above FROM and so above 0 as well. How large TO
  // may be depends on the directions too, so MapProblem looks at the cells' velocities later.
  if (!span || !(span->first >= 0)) {
    return QStringLiteral("bad map-lengths '%1': expected FROM:TO, step lengths from 0 up, FROM "
                          "below TO")
        .arg(QuotedValue(value));
  }
  options.MapGrid.LengthFrom = span->first;
  options.MapGrid.LengthTo = span->second;
  return {};
}

QString ReadMapModel(const QString& value, TCommandLine& options) {
  TPathModel model = TPathModel::Stepped;
  QString problem = ReadModelName("map-model", value, model);
  // MapModel stays empty when the option is absent, which stands for both models side by side.
  if (problem.isEmpty()) options.MapModel = model;
  return problem;
}

QString ReadThreads(const QString& value, TCommandLine& options) {
  const TWholeRange& range = ValueLimits::Threads;
  const std::optional<std::int64_t> threads = ParseWholeNumber(value, range.Lowest, range.Highest);
  if (!threads) {
    return QStringLiteral("bad threads '%1': expected a whole number %2")
        .arg(QuotedValue(value), range.Words());
  }
  options.Threads = static_cast<int>(*threads);
  return {};
}

QString ReadMapShard(const QString& value, TCommandLine& options) {
  // A shard holds a cell at least.
  constexpr std::int64_t KMostShards = std::int64_t{KMapMaxSide} * KMapMaxSide;
  const QStringList parts = value.split(u'/');
  // N is read first because it bounds K: with N = 4 the shards are 0 to 3, so 3/4 is the last one
  // and 4/4 is refused.
  const std::optional<std::int64_t> count =
      parts.size() == 2 ? ParseWholeNumber(parts[1], 1, KMostShards) : std::nullopt;
  const std::optional<std::int64_t> index =
      count ? ParseWholeNumber(parts[0], 0, *count - 1) : std::nullopt;
  // index is empty whenever count is, so this one test covers a missing slash, a bad N and a bad
  // K.
  if (!index) {
    return QStringLiteral("bad map-shard '%1': expected K/N, shard K of N from 0 to N-1, N from 1 "
                          "to %2")
        .arg(QuotedValue(value), QString::number(KMostShards));
  }
  options.MapShard = TMapShard{static_cast<int>(*index), static_cast<int>(*count)};
  return {};
}

QString ReadCoverageMapFrom(const QString& value, TCommandLine& options) {
  // Judges the name only; the table is not opened here.
  if (QFileInfo(value).suffix().toLower() != QLatin1String("csv")) {
    return QStringLiteral("bad coverage-map-from file '%1': expected a shard table, a name "
                          "ending in .csv")
        .arg(QuotedValue(value));
  }
  // Appends, because it is called once for each --coverage-map-from value and again for each file
  // that follows as a plain argument. The order of the calls is kept.
  options.CoverageMapFrom << value;
  return {};
}

// The coverage map's options, asked for where they cannot be given (isSet tells which options
// the command line holds), or a grid with a cell whose velocity no run may have.
QString MapProblem(const TCommandLine& options, const std::function<bool(const char*)>& isSet) {
  // Options that mean nothing without --coverage-map. isSet asks what was typed, not what options
  // holds, since a --map-grid given with the default size leaves the same values as none at all.
  constexpr const char* KMapOptions[] = {"map-grid",   "map-angles", "map-lengths", "map-model",
                                         "threads",    "map-shard",  KCoverageMapFrom};
  if (options.CoverageMap.isEmpty()) {
    for (const char* name : KMapOptions) {
      if (isSet(name)) return QStringLiteral("--%1 goes with --coverage-map").arg(QLatin1String(name));
    }
    return {};
  }
  if (!options.Picture.isEmpty() || !options.Video.isEmpty() || !options.Csv.isEmpty() ||
      !options.Coverage.isEmpty() || !options.CoveragePlot.isEmpty() || options.Compares()) {
    return QStringLiteral(
        "--coverage-map is made on its own: not with --picture, --video, --csv, --coverage, "
        "--coverage-plot or a pair");
  }
  // Two rules below turn on this: choosing a single model goes with a picture, and a shard can be
  // written as a table only.
  const bool table = QFileInfo(options.CoverageMap).suffix().toLower() == QLatin1String("csv");
  if (options.MapModel && table) {
    return QStringLiteral("--map-model chooses what the map's picture shows: it goes with a .png "
                          "or .svg map");
  }
  // When merging, the map comes from its shard tables, so options that would describe or compute
  // one are refused. The velocity check further down is skipped, as MapGrid does not describe the
  // merged map.
  if (!options.CoverageMapFrom.isEmpty()) {
    for (const char* name : {"map-grid", "map-angles", "map-lengths", "map-shard", "threads",
                             "start", "steps", "seed"}) {
      if (isSet(name)) {
        return QStringLiteral("--coverage-map-from takes the map from its shards: not with --%1")
            .arg(QLatin1String(name));
      }
    }
    return {};
  }
  if (options.MapShard && !table) {
    return QStringLiteral("--map-shard writes its cells as a table: --coverage-map FILE.csv");
  }
  const TCoverageMapGrid& grid = options.MapGrid;
  // Goes through the cells until one has a velocity no run may have, and names that cell. The
  // whole grid is gone through even for a single shard, so shards started with the same grid are
  // accepted or refused alike. At 1024 a side that is at most 1048576 cells, and no run is made
  // for it.
  for (std::int64_t cell = 0; cell < grid.CellCount(); ++cell) {
    const TVector2 v = grid.VelocityOf(cell);
    if (ValueLimits::VelocityAllowed(v)) continue;
    return QStringLiteral(
               "bad map-lengths '%1:%2': the cell at %3 degrees, step length %4, would move by "
               "%5,%6 a step; a velocity is %7")
        .arg(ShortestText(grid.LengthFrom), ShortestText(grid.LengthTo),
             ShortestText(grid.AngleOf(grid.AngleIndex(cell))),
             ShortestText(grid.LengthOf(grid.LengthIndex(cell))), ShortestText(v.X),
             ShortestText(v.Y), ValueLimits::VelocityWords());
  }
  return {};
}

// A size the video's format cannot encode is refused now rather than after the run is made.
// The frames are the picture above the window's panel, in pixels of the client size, unless
// QT_SCALE_FACTOR asks for denser ones; a caption's strip adds to them (CommandLineRun).
QString VideoSizeProblem(const TCommandLine& options) {
  return VideoFramesProblem(options, SceneLayout::PictureSize(options.Size));
}

// The program's options in the order --help lists them and their values are checked.
const std::vector<TOption>& Options() {
  // Built on the first call and kept. ParseCommandLine, OptionsHelp and ArgumentPlaces walk these
  // same rows, so an option added here is parsed, listed and placed by all three.
  static const std::vector<TOption> options = [] {
    // The order matters beyond the help: rows are read from top to bottom, so of two bad values
    // the upper row's is the one reported, and ReadFile counts on the outputs standing here as
    // they do in KFileOptions.
    std::vector<TOption> list = {
      {"seed", "N",
       "Start the first \"New Simulation\" from this 32-bit generator state (decimal, or "
       "hexadecimal after 0x).",
       ReadSeed},
      {"start", "X,Y", "Start the first run at X,Y, each within (-8, 8), e.g. 0.5,-3.", ReadStart},
      {"velocity", "VX,VY",
       "Move the first run by VX,VY a step, each within [-0.01, 0.01], not both 0, e.g. "
       "0.004,0.0024721.",
       ReadVelocity},
      {"speed", "S", "Start the window at S points a tick, 0 to 1000000 (default 100).", ReadSpeed},
      {"duration", "SECONDS",
       "With --video, instead of --speed: play the whole run in at most SECONDS (above 0, at "
       "most 86400) at the smallest whole number of points a tick whose video is no longer "
       "(the speed rounded up), so the video is as long as asked or shorter; a run too short "
       "for it plays at 1 point a tick.",
       ReadDuration},
      {"steps", "N",
       "Make every run N points long, 2 to 100000000 (default 1000000), written as digits, "
       "in groups of three (\"1 000 000\"), as 1e6 or as 10^6.",
       ReadSteps},
      {"model", "stepped|exact",
       "Follow every run with the stepped path (the default) or the exact billiard, which "
       "reflects at the walls themselves.",
       ReadModel},
      {"run",
       {},
       "Start the first run at once instead of waiting for \"New Simulation\".",
       nullptr,
       &TCommandLine::RunAtStart},
      {KPicture, "FILE.png", "Write the end of the run as a PNG picture, without a window.",
       ReadFile<KPicture, PngFiles, &TCommandLine::Picture>},
      {KVideo, "FILE.mp4|FILE.webm|FILE.gif",
       "Write the replay, one frame a 30 ms tick, as MP4 (H.264), WebM (VP9) or GIF, without a "
       "window.",
       ReadFile<KVideo, VideoFiles, &TCommandLine::Video>},
      {KCsv, "FILE.csv", "Write the path as CSV (step,x,y), without a window.",
       ReadFile<KCsv, CsvFiles, &TCommandLine::Csv>},
      {KCoverage, "FILE.csv",
       "Write how much of the table the run has covered as CSV (step,cells,percent) at steps 1, "
       "2, 5, 10, 20, 50, ... and the last, without a window.",
       ReadFile<KCoverage, CsvFiles, &TCommandLine::Coverage>},
      {KCoveragePlot, "FILE.svg|FILE.png",
       "Write the coverage plot of both models over the whole run on its own, as SVG or PNG, "
       "without a window.",
       ReadFile<KCoveragePlot, CoveragePlotExtensions, &TCommandLine::CoveragePlot>},
      {"compare", "models",
       "Make the outputs of a pair: the run in the stepped model on the left half of --size "
       "beside the same run in the exact billiard on the right half, whatever --model says; "
       "--csv and --coverage write one file a side, FILE-left.csv and FILE-right.csv. Needs "
       "--picture, --video, --csv or --coverage.",
       ReadCompare},
      {"compare-start", "X,Y",
       "Make the outputs of a pair: a second run from X,Y (as --start takes it) on the left "
       "beside the first run on the right, of the first's length and model, moving by "
       "--compare-velocity, else by the first run's velocity; files a side as with --compare. "
       "Not with --compare models or --coverage-plot.",
       ReadCompareStart},
      {"compare-velocity", "VX,VY",
       "The second run of a pair moves by VX,VY a step (as --velocity takes it), from "
       "--compare-start, else from the first run's start.",
       ReadCompareVelocity},
      {"compare-seed", "N",
       "The second run of a pair is drawn from this 32-bit generator state as --seed draws the "
       "first, its start and velocity replaced by --compare-start and --compare-velocity where "
       "given.",
       ReadCompareSeed},
      {"compare-steps", "N", "The second run of a pair is N points long, not the first's length.",
       ReadCompareSteps},
      {"compare-model", "stepped|exact",
       "The second run of a pair follows this model, not the first's.", ReadCompareModel},
      {"size", "WxH",
       QStringLiteral("Draw the picture and video at the window's client size WxH (default %1, "
                      "at least %2).")
           .arg(SizeText(WindowSize::DefaultClient), SizeText(WindowSize::MinimumOuter)),
       ReadSize},
      {KCoverageMap, "FILE.csv|FILE.png|FILE.svg",
       "Write the coverage map of the run's start and length, without a window: for each "
       "direction and step length of --map-grid, the cells the run with that velocity covers in "
       "the stepped model and in the exact billiard, as a table (one line a cell) or a picture.",
       ReadFile<KCoverageMap, CoverageMapFiles, &TCommandLine::CoverageMap>},
      {"map-grid", "AxL",
       "The coverage map's directions by step lengths, each from 1 to 1024 (default 64x64).",
       ReadMapGrid},
      {"map-angles", "FROM:TO",
       "The coverage map's directions in degrees, within 0 to 90, the ends left out (default "
       "0:90).",
       ReadMapAngles},
      {"map-lengths", "FROM:TO",
       "The coverage map's step lengths, the ends left out (default 0.001:0.01); every cell's "
       "velocity must be one --velocity takes.",
       ReadMapLengths},
      {"map-model", "stepped|exact",
       "Draw only this model's coverage map (default: both side by side).", ReadMapModel},
      {"threads", "N",
       "Run the coverage map's cells on N threads (default: one for each core); the map is the "
       "same whatever N.",
       ReadThreads},
      {"map-shard", "K/N",
       "Compute only shard K of N of the coverage map (every N-th cell from cell K, K from 0) "
       "and write its table, to be merged with --coverage-map-from.",
       ReadMapShard},
      {KCoverageMapFrom, "FILE.csv",
       "Merge the shard tables given here and after it (A.csv B.csv ...) into the coverage map "
       "and write it with --coverage-map instead of computing it. Shards that overlap, leave a "
       "gap or come from different maps are refused.",
       ReadCoverageMapFrom, nullptr, nullptr, true},
      {"frame", "WxH",
       QStringLiteral("Draw the picture and video WxH pixels, the window's client as wide and "
                      "%1 pixels higher for its panel; in place of --size.")
           .arg(SceneLayout::PanelHeight),
       ReadFrame},
      {"window-frame", "WxH",
       "Draw the picture and video as a window with a window manager's frame W pixels wider and "
       "H higher than its client draws them: the stretched table follows the window's outer "
       "size (default 0x0, no frame). Copy Run adds it when the window has a frame; a window "
       "follows its own.",
       ReadWindowFrame},
      {"caption",
       {},
       "Add a strip under the picture and every frame of the video that names the run: its "
       "start, slope, step length, steps and models (a line a side for two runs). With --size "
       "the picture grows by the strip; with --frame it keeps its size, the table giving up "
       "the strip's rows.",
       nullptr,
       &TCommandLine::Caption},
    };
    // The view options are made from their own table and follow the fixed rows, so they are read
    // after the outputs and listed after them.
    for (const TViewOptionRow& row : ViewOptionRows()) {
      TOption flag;
      flag.Name = QLatin1String(row.Flag);
      flag.Help = QLatin1String(row.FlagHelp);
      // A row with words for on and off becomes an option that takes one of them, shown as the two
      // words with a bar between. A row without them becomes a plain flag.
      if (row.FlagValueOn != nullptr) {
        flag.ValueName =
            QStringLiteral("%1|%2").arg(QLatin1String(row.FlagValueOn), QLatin1String(row.FlagValueOff));
      }
      // Points into the table that ViewOptionRows() gives, while this list lives until the program
      // ends: that table has to stay in place as long.
      flag.View = &row;
      list.push_back(flag);
    }
    return list;
  }();
  return options;
}

// A pair of runs asked for where it cannot be given, or files of its sides that would replace
// one another.
QString CompareProblem(const TCommandLine& options, bool opensARunFile) {
  // Called once the run file is merged, so a pair that an output takes from the file is checked
  // like one that was typed.
  if (!options.Compares()) return {};
  if (options.CompareModels && options.SecondRun()) {
    return QStringLiteral(
        "--compare models pairs one run's two models; --compare-start, --compare-velocity, "
        "--compare-seed, --compare-steps and --compare-model pair two runs: give one or the "
        "other");
  }
  // The outputs that can hold two runs. --coverage-plot is not among them, so a pair with that
  // output alone is refused below.
  const bool pairedOutputs = !options.Picture.isEmpty() || !options.Video.isEmpty() ||
                             !options.Csv.isEmpty() || !options.Coverage.isEmpty();
  if (options.Exports() && !pairedOutputs) {
    return QStringLiteral(
        "--compare, --compare-start and --compare-velocity go with --picture, --video, --csv "
        "or --coverage");
  }
  // The window's second run is made from its first: without one it has nothing to pair.
  if (!options.Exports() && !options.CompareModels && !options.RunAtStart && !opensARunFile) {
    return QStringLiteral(
        "--compare-start, --compare-velocity, --compare-seed, --compare-steps and "
        "--compare-model pair a second run with the first: add --run, a run file, or an output");
  }
  // The plot shows one run in both models: the pair's only when the pair is that.
  if (!options.CompareModels && !options.CoveragePlot.isEmpty()) {
    return QStringLiteral(
        "--coverage-plot shows one run: it goes with --compare models, not with "
        "--compare-start or --compare-velocity");
  }
  // Each side's files, and the pair's own: a link may make two names one file.
  std::vector<std::pair<const char*, QString>> files = {
      {KPicture, options.Picture}, {KVideo, options.Video}, {KCoveragePlot, options.CoveragePlot}};
  // --csv run.csv stands for run-left.csv and run-right.csv here, so the names compared are those
  // that will be written. ReadFile compared the names as given and could not see a clash between
  // these.
  for (const TCompareSide side : {TCompareSide::Left, TCompareSide::Right}) {
    files.emplace_back(KCsv, CompareSideFile(options.Csv, side));
    files.emplace_back(KCoverage, CompareSideFile(options.Coverage, side));
  }
  // Each pair of names is compared once. An output that was not asked for has an empty name, and
  // those are passed over so that two absent outputs are not taken for a clash.
  for (auto a = files.begin(); a != files.end(); ++a) {
    for (auto b = std::next(a); b != files.end(); ++b) {
      if (!a->second.isEmpty() && !b->second.isEmpty() && SameFile(a->second, b->second)) {
        return QStringLiteral("--%1 and --%2 both write the same file '%3'")
            .arg(QLatin1String(a->first), QLatin1String(b->first), QuotedValue(b->second));
      }
    }
  }
  return {};
}

constexpr char KRunFileSuffix[] = ".caromel";
constexpr char KRunFileArgument[] = "FILE.caromel";

QString RunFileHelp() {
  return QStringLiteral(
      "Open this run file: its run (start, velocity, steps, model), speed and view. Options "
      "given before it are overridden by it; options after it override it.");
}

// Where each of our options and the positional arguments stand among the arguments, as
// QCommandLineParser reads them: an option that takes a value takes the next argument unless
// written --name=value, and everything after "--" is positional.
struct TArgumentPlaces {
  // Places count from the program name at 0, on one scale with those in LastOption, so that the
  // larger place is the later argument.
  QList<qsizetype> Positional;
  QHash<QString, qsizetype> LastOption;  // each option's last place
};

TArgumentPlaces ArgumentPlaces(const QStringList& ours) {
  // A name not in Options() counts as taking no value, which holds for the help, version and
  // manual-page options that ParseCommandLine adds beside the table.
  const auto takesValue = [](const QString& name) {
    for (const TOption& option : Options()) {
      if (option.Name == name) return !option.ValueName.isEmpty();
    }
    return false;
  };
  TArgumentPlaces places;
  // For caromel --steps 500 a.caromel --model=exact this gives steps at 1, the file at 3 and model
  // at 4. 500 is skipped as a value, so the file overrides --steps and --model overrides the file.
  for (qsizetype i = 1; i < ours.size(); ++i) {
    const QString& argument = ours[i];
    if (argument == QLatin1String("--")) {
      for (++i; i < ours.size(); ++i) places.Positional << i;
      break;
    }
    // A lone dash is a positional argument to QCommandLineParser as well.
    if (!argument.startsWith(u'-') || argument.size() == 1) {
      places.Positional << i;
      continue;
    }
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    if (equals >= 0) name.truncate(equals);
    // insert replaces an earlier place, so a flag repeated on both sides of the file counts as
    // given after it.
    places.LastOption.insert(name, i);
    // With an equals sign the value is part of the same argument; skipping another would lose the
    // one that follows.
    if (equals < 0 && takesValue(name)) ++i;
  }
  return places;
}

// Compares bits, not values: == takes -0.0 and 0.0 for equal, while a run's start and velocity are
// kept bit for bit.
bool SameBits(TVector2 a, TVector2 b) {
  return std::bit_cast<std::uint64_t>(a.X) == std::bit_cast<std::uint64_t>(b.X) &&
         std::bit_cast<std::uint64_t>(a.Y) == std::bit_cast<std::uint64_t>(b.Y);
}

// The run file's values, except where an option given after it (givenAfter) says otherwise.
void ApplyRunFile(const TRunRecord& run, const std::function<bool(const char*)>& givenAfter,
                  TCommandLine& options) {
  // givenAfter is false for an option that is absent as well as for one that stands before the
  // file, and the file's value wins in both cases. Start and Velocity therefore hold a value
  // afterwards, which OpenedRun depends on when it dereferences them.
  if (!givenAfter("start")) options.FirstRun.Start = run.Start;
  if (!givenAfter("velocity")) options.FirstRun.Velocity = run.Velocity;
  if (!givenAfter("steps")) options.Steps = run.Steps;
  if (!givenAfter("model")) options.Model = run.Model;
  // --speed and --duration both choose the speed: either after the file replaces its speed.
  const bool speedAfter = givenAfter("speed");
  const bool durationAfter = givenAfter("duration");
  // With only --duration after the file, Speed is cleared, because ApplyDuration refuses a speed
  // and a duration together. With both after the file both stay, and ApplyDuration then refuses
  // them.
  if (!speedAfter) options.Speed = durationAfter ? std::nullopt : std::optional(run.Speed);
  // A duration that stands before the file gives way to the speed settled above; left in place, it
  // would clash with that speed in ApplyDuration.
  if (!durationAfter) options.Duration.reset();
  // A flag can only be set: given after the file, it is on whatever the file says.
  for (const TViewOptionRow& row : ViewOptionRows()) {
    // Copies the file's state whether on or off, so a flag given before the file is switched off
    // again when the file has it off.
    if (!givenAfter(row.Flag)) options.View.*row.Field = run.View.*row.Field;
  }
  // The pair a file holds is the outputs' pair unless one is given after the file; the window
  // takes it from the opened run.
  if (!givenAfter("compare") && !givenAfter("compare-start") && !givenAfter("compare-velocity") &&
      !givenAfter("compare-seed") && !givenAfter("compare-steps") && !givenAfter("compare-model")) {
    // Pair options before the file are cleared, so that leftovers do not mix with the file's pair.
    // A single pair option after the file keeps them as they are, and the file's pair is then not
    // copied.
    options.CompareModels = false;
    options.CompareStart.reset();
    options.CompareVelocity.reset();
    options.CompareSeed.reset();
    options.CompareSteps.reset();
    options.CompareModel.reset();
    // Without one of these outputs the options are left with no pair, and OpenedRun then keeps the
    // file's pair as it stands.
    const bool pairs = !options.Picture.isEmpty() || !options.Video.isEmpty() ||
                       !options.Csv.isEmpty() || !options.Coverage.isEmpty();
    if (pairs && run.Compare.With == TCompareWith::OtherModel) options.CompareModels = true;
    if (pairs && run.Compare.With == TCompareWith::Run) {
      // The left run's steps, model and seed are not copied along. OpenedRun recognises the file's
      // own left run by the bits of these two values and keeps its whole record.
      options.CompareStart = run.Compare.Start;
      options.CompareVelocity = run.Compare.Velocity;
    }
  }
}

// The file's run as the options now make it.
TRunRecord OpenedRun(const TRunRecord& file, const TCommandLine& options) {
  // Starts from the file's record and overwrites what the options settle. What they do not touch
  // comes through from the file, such as the paused state, or its pair when the options ask for
  // none.
  TRunRecord run = file;
  run.Start = *options.FirstRun.Start;
  run.Velocity = *options.FirstRun.Velocity;
  // A seed names the draws of the file's own start and velocity, not of others.
  if (!SameBits(run.Start, file.Start) || !SameBits(run.Velocity, file.Velocity)) run.Seed.reset();
  run.Steps = options.Steps;
  run.Model = options.Model;
  run.Speed = options.Speed.value_or(file.Speed);
  for (const TViewOptionRow& row : ViewOptionRows()) run.View.*row.Field = options.View.*row.Field;
  // A file whose cursor is at 900000, opened with --steps 1000 after it, lands on 999, the last
  // point. The larger number would be no position in the shortened run.
  run.Cursor = std::min<std::int64_t>(run.Cursor, run.Steps - 1);
  if (options.CompareModels) {
    // A fresh record, so that no start, velocity or seed of the file's left run stays behind. Such
    // leftovers would not be used, but would make records compare unequal.
    run.Compare = TCompareRecord{};
    run.Compare.With = TCompareWith::OtherModel;
  } else if (options.Compares()) {
    // The file's own left run where the options name only its start and velocity, else the
    // run the options make.
    const TCompareRecord asked = CommandLinePair(options, run);
    // A seed, length or model asked for by an option describes a left run of its own, so the
    // file's record is kept only when none of the three is given and start and velocity match to
    // the bit.
    const bool theFiles = file.Compare.With == TCompareWith::Run && !options.CompareSeed &&
                          !options.CompareSteps && !options.CompareModel &&
                          SameBits(asked.Start, file.Compare.Start) &&
                          SameBits(asked.Velocity, file.Compare.Velocity);
    // The file's record is already in run, copied at the top, so nothing has to be done when it is
    // the one to keep.
    if (!theFiles) run.Compare = asked;
  }
  return run;
}

}  // namespace

QString VideoFramesProblem(const TCommandLine& options, QSize frames) {
  // frames is passed separately because it can be larger than the picture, by a caption's strip.
  // options supplies the format and the size to name in the message.
  if (options.Video.isEmpty()) return {};
  const std::optional<TVideoFormat> format = VideoFormatOfFileName(options.Video);
  if (!format || VideoLimits::Encodable(*format, frames.width(), frames.height())) return {};
  // Such formats round odd sides up, so the size held against the limit can be a pixel a side
  // above the one shown; the message says so.
  const bool evenSides = VideoFormatRow(*format).PadsOddSizes;
  const bool framed = options.Framed;
  // %6 comes first in the text but is the last value: arg() fills by number, not by position, so a
  // further value belongs at the end of the list.
  return QStringLiteral(
             "bad %6 '%1' for %2 video: its frames of %3 exceed the encoder's "
             "limit, (w+128)x(h+128) at most %4%5")
      .arg(SizeText(framed ? SceneLayout::PictureSize(options.Size) : options.Size),
           QLatin1String(*format == TVideoFormat::Mp4    ? "an MP4"
                         : *format == TVideoFormat::WebM ? "a WebM"
                                                         : "a GIF"),
           SizeText(frames), QString::number(VideoLimits::KMaximumPaddedArea),
           evenSides ? QStringLiteral(", w and h rounded up to even") : QString(),
           QLatin1String(framed ? "frame" : "size"));
}

QString UsageLine(const QString& program, QString problem) {
  // Problems arrive with or without a full stop, so one is added where it is missing, to let "Try"
  // begin a new sentence.
  if (!problem.endsWith(u'.')) problem += u'.';
  // Both values go in with one arg() call. The problem may quote what the user typed, and a %1 or
  // %2 inside it would be filled in by a second call.
  return QStringLiteral("%1: %2 Try '%1 --help' for more information.\n").arg(program, problem);
}

QString CommandLineDescription() {
  return QStringLiteral(
      "Simulates one ball on a frictionless square billiard table and replays "
      "its path.\n\nSpaces and tabs around a number are ignored.\n\nQt's own options, such "
      "as -platform, -style, -display, -geometry and\n-session, are passed on to Qt; --help-all "
      "lists them.");
}

std::vector<TOptionHelp> OptionsHelp() {
  // The rows ParseCommandLine reads, plus one for the run file, whose empty name marks it as a
  // plain argument. Options added outside the table, such as --help, --version and the hidden
  // --manual-page, are not among them.
  std::vector<TOptionHelp> rows;
  for (const TOption& option : Options()) {
    rows.push_back({option.Name, option.ValueName, option.Help});
  }
  rows.push_back({{}, QLatin1String(KRunFileArgument), RunFileHelp()});
  return rows;
}

TCommandLineResult ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(CommandLineDescription());
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  for (const TOption& option : Options()) {
    parser.addOption(QCommandLineOption(option.Name, option.Help, option.ValueName));
  }
  QCommandLineOption manualPage(QStringLiteral("manual-page"));
  manualPage.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(manualPage);
  parser.addPositionalArgument(QLatin1String(KRunFileArgument), RunFileHelp(),
                               QStringLiteral("[%1]").arg(QLatin1String(KRunFileArgument)));
  // "-stlye" is then one unknown option, not five unknown letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

  TCommandLineResult result;
  const QString program = arguments.value(0, QStringLiteral("caromel"));
  // One line: the problem, then where to read more.
  const auto usage = [&](const QString& problem) {
    // Writes into the shared result and returns a copy, so what was filled in earlier, ForQt among
    // it, goes out with the problem.
    result.Action = TCommandLineAction::ExitUsage;
    result.Output = UsageLine(program, problem);
    return result;
  };

  // Has to come before the parser, which knows nothing of Qt's options and would call -platform
  // unknown.
  const TSplitArguments split = SplitQtArguments(arguments);
  if (!split.Problem.isEmpty()) return usage(split.Problem);
  result.Options.ForQt = split.ForQt;
  // parse() leaves a problem to the caller, where process() would print it and end the program
  // itself.
  if (!parser.parse(split.Ours)) return usage(ParseProblem(parser));
  QStringList positional = parser.positionalArguments();
  // Shard tables after --coverage-map-from are its, however many.
  QStringList shardFiles;
  // Has to come before the two checks on positional arguments, which would refuse a second file
  // and any name that does not end as a run file's does.
  if (parser.isSet(QLatin1String(KCoverageMapFrom))) {
    shardFiles = positional;
    positional.clear();
  }
  if (positional.size() > 1) {
    return usage(QStringLiteral("unexpected argument '%1': one run file at most")
                     .arg(QuotedValue(positional[1])));
  }
  if (!positional.isEmpty() &&
      !positional[0].endsWith(QLatin1String(KRunFileSuffix), Qt::CaseInsensitive)) {
    return usage(QStringLiteral("unexpected argument '%1': a run file's name ends in %2")
                     .arg(QuotedValue(positional[0]), QLatin1String(KRunFileSuffix)));
  }
  const bool helpAll = parser.isSet(QStringLiteral("help-all"));
  // Help and version are answered before the values are read, so --steps x --help shows the help.
  // An unknown option or a stray argument has already been refused by now.
  if (parser.isSet(help) || helpAll) {
    result.Action = TCommandLineAction::ExitOk;
    // Parsed before the application object exists, so the parser cannot name the program.
    result.Output = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                              QFileInfo(program).fileName());
    if (helpAll) result.Output += QtOptionsHelp();
    return result;
  }
  if (parser.isSet(manualPage)) {
    result.Action = TCommandLineAction::ManualPage;
    return result;
  }
  if (parser.isSet(version)) {
    result.Action = TCommandLineAction::ExitOk;
    result.Output = QStringLiteral("Caromel " CAROMEL_VERSION "\n");
    return result;
  }

  TCommandLine& options = result.Options;
  // Reads in table order, not as typed. A row goes one of four ways: a flag of TCommandLine, a
  // view flag, a view option with words for on and off, or values handed to Read.
  for (const TOption& option : Options()) {
    if (option.Flag) {
      options.*option.Flag = parser.isSet(option.Name);
      continue;
    }
    if (option.View && option.ValueName.isEmpty()) {
      if (parser.isSet(option.Name)) GiveFlag(*option.View, options.View);
      continue;
    }
    if (option.View) {
      const QStringList values = parser.values(option.Name);
      if (values.isEmpty()) continue;
      if (values.size() > 1)
        return usage(QStringLiteral("--%1 is given more than once").arg(option.Name));
      // ValueName holds the row's two words with a bar between them, which the message turns into
      // "or".
      if (!GiveFlagValue(*option.View, values[0], options.View)) {
        return usage(QStringLiteral("bad %1 '%2': expected %3")
                         .arg(option.Name, QuotedValue(values[0]),
                              QString(option.ValueName).replace(u'|', QStringLiteral(" or "))));
      }
      continue;
    }
    const QStringList values = parser.values(option.Name);
    if (values.isEmpty()) continue;
    if (values.size() > 1 && !option.Many)
      return usage(QStringLiteral("--%1 is given more than once").arg(option.Name));
    // More than one value gets here only for a row marked Many; for the others the loop runs once.
    for (const QString& value : values) {
      const QString problem = option.Read(value, options);
      if (!problem.isEmpty()) return usage(problem);
    }
  }

  // Runs after the loop so that these files are appended behind the one given with the option
  // itself, in the order typed.
  for (const QString& file : shardFiles) {
    if (const QString problem = ReadCoverageMapFrom(file, options); !problem.isEmpty())
      return usage(problem);
  }
  // Taken from the parser because Size has a default: its value cannot tell whether the user gave
  // one.
  const bool sized = parser.isSet(QStringLiteral("size"));
  const bool framed = parser.isSet(QStringLiteral("frame"));
  if (sized && framed) {
    return usage(QStringLiteral("--size and --frame both give the picture's size: give one"));
  }
  // As given: a run file's view is kept for every output.
  QStringList drawnFlags;
  bool drawnFlagGiven = false;
  for (const TViewOptionRow& row : ViewOptionRows()) {
    // The names are gathered for the message further down whether or not they were given;
    // drawnFlagGiven records whether one was.
    if (!row.NeedsAPicture) continue;
    drawnFlags << QStringLiteral("--") + QLatin1String(row.Flag);
    drawnFlagGiven = drawnFlagGiven || parser.isSet(QLatin1String(row.Flag));
  }
  std::optional<TRunRecord> fileRun;
  if (!positional.isEmpty()) {
    // Not a usage problem: the command line is right, the file is not.
    TRunFileResult file = ReadRunFile(positional[0]);
    if (!file.Run) {
      result.Action = TCommandLineAction::ExitUsage;
      result.Output = QStringLiteral("%1: %2\n").arg(program, file.Problem);
      return result;
    }
    // Works on split.Ours, the list the parser saw, so the places are in step with its positional
    // arguments and Qt's options do not count.
    const TArgumentPlaces places = ArgumentPlaces(split.Ours);
    const qsizetype filePlace = places.Positional.value(0);
    // Has to run after the loop has read the options, since it keeps or replaces their values
    // according to their places.
    ApplyRunFile(
        *file.Run,
        [&](const char* name) {
          return places.LastOption.value(QLatin1String(name), -1) > filePlace;
        },
        options);
    fileRun = std::move(file.Run);
  }

  // The checks from here on follow the run file, which can change the speed, steps and pair they
  // look at.
  if (const QString problem = VideoSizeProblem(options); !problem.isEmpty()) return usage(problem);
  // May set Speed, and so stands before the test for speed 0.
  if (const QString problem = ApplyDuration(options); !problem.isEmpty()) return usage(problem);
  if ((sized || framed) && options.Picture.isEmpty() && options.Video.isEmpty()) {
    return usage(QStringLiteral("--%1 goes with --picture or --video")
                     .arg(QLatin1String(sized ? "size" : "frame")));
  }
  if (options.Caption && options.Picture.isEmpty() && options.Video.isEmpty()) {
    return usage(QStringLiteral("--caption goes with --picture or --video"));
  }
  if (drawnFlagGiven && options.Exports() && options.Picture.isEmpty() && options.Video.isEmpty()) {
    // The list is not empty here: drawnFlagGiven can become true only after a name was added.
    const QString last = drawnFlags.takeLast();
    return usage(QStringLiteral("%1 and %2 go with --picture, --video or the window")
                     .arg(drawnFlags.join(QStringLiteral(", ")), last));
  }
  // An empty optional is not equal to 0, so leaving the speed out passes. A speed of 0 that came
  // from the run file is refused like a typed one.
  if (!options.Video.isEmpty() && options.Speed == 0) {
    return usage(QStringLiteral("a video at speed 0 would never end"));
  }
  // --run with an output (Copy Run's line with --picture added): the outputs make the run anyway.
  if (const QString problem = CompareProblem(options, fileRun.has_value()); !problem.isEmpty())
    return usage(problem);
  if (const QString problem =
          MapProblem(options, [&](const char* name) { return parser.isSet(QLatin1String(name)); });
      !problem.isEmpty()) {
    return usage(problem);
  }
  // Comes last because it copies settled values: the speed may have come from ApplyDuration, and
  // the pair has been through CompareProblem.
  if (fileRun) options.OpenedRun = OpenedRun(*fileRun, options);
  return result;
}

std::optional<TVector2> ParsePair(const QString& text, double lowest, double highest, bool open) {
  const QStringList parts = text.split(u',');
  // The comma separates the numbers and cannot be a decimal mark: 0,5,-3 makes three parts and is
  // refused.
  if (parts.size() != 2) return std::nullopt;
  double values[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::optional<double> value = ParseNumber(parts[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
    // With -8 and 8 as bounds, open refuses 8 and takes 7.999. When open is false the bounds are
    // allowed themselves, so a limit of 0.01 takes 0.01.
    const bool inside = open ? (values[i] > lowest && values[i] < highest)
                             : (values[i] >= lowest && values[i] <= highest);
    if (!inside) return std::nullopt;
  }
  return TVector2{values[0], values[1]};
}

QString CompareSideFile(const QString& file, TCompareSide side) {
  if (file.isEmpty()) return {};
  const QString mark =
      side == TCompareSide::Left ? QStringLiteral("-left") : QStringLiteral("-right");
  const qsizetype dot = file.lastIndexOf(u'.');
  // The mark goes before the extension: out/run.csv becomes out/run-left.csv. In runs.d/path the
  // last dot belongs to the folder, so the mark goes at the end and gives runs.d/path-left.
  if (dot < 0 || dot < file.lastIndexOf(u'/')) return file + mark;
  return file.left(dot) + mark + file.mid(dot);
}

TRunStart SeedsDraws(std::uint32_t seed) {
  // The generator's state is shared, so it is saved and put back: working out the second run of a
  // pair does not change which run is drawn next. The draws start from seed itself, so the same
  // seed gives the same start and velocity.
  const std::uint32_t kept = UniformRandomState();
  SetUniformRandomState(seed);
  const TRunStart draws = DrawRunStart([] { return UniformRandom(); });
  SetUniformRandomState(kept);
  return draws;
}

TCompareRecord CommandLinePair(const TCommandLine& options, const TRunRecord& first) {
  // A default record compares with Nothing, and goes back as it is when the options ask for no
  // pair.
  TCompareRecord pair;
  if (options.CompareModels) {
    pair.With = TCompareWith::OtherModel;
    return pair;
  }
  if (!options.SecondRun()) return pair;
  pair.With = TCompareWith::Run;
  // Values are laid down from weakest to strongest: the first run's, then those drawn from
  // --compare-seed, then those given outright. --compare-seed 7 --compare-start 1,2 starts at 1,2,
  // moves by the velocity drawn from 7 and keeps 7 as its seed.
  pair.Start = first.Start;
  pair.Velocity = first.Velocity;
  if (options.CompareSeed) {
    const TRunStart draws = SeedsDraws(*options.CompareSeed);
    pair.Start = draws.Point;
    pair.Velocity = draws.Velocity;
    // As the first run: a drawn run whose start and velocity are both chosen is a chosen one.
    if (!options.CompareStart || !options.CompareVelocity) pair.Seed = options.CompareSeed;
  }
  pair.Start = options.CompareStart.value_or(pair.Start);
  pair.Velocity = options.CompareVelocity.value_or(pair.Velocity);
  // first must already hold its settled length and model, since they are the fallback here;
  // OpenedRun sets both before it calls this.
  pair.Steps = options.CompareSteps.value_or(first.Steps);
  pair.Model = options.CompareModel.value_or(first.Model);
  return pair;
}

void ApplySeed(const TCommandLine& options) {
  // A given seed makes the draws repeatable. SeedsDraws puts the state back as it found it, so a
  // --compare-seed does not disturb what is set here.
  if (options.Seed) {
    SetUniformRandomState(*options.Seed);
  } else {
    SeedUniformRandom();
  }
}
