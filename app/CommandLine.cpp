/*
 * Turns the argument list into options, or into a text to print and an exit action.
 * ParseCommandLine first sets Qt's options apart by index, gives the rest to QCommandLineParser,
 * then looks at help, version, seed, start and velocity in that order and returns at the first one
 * that settles the outcome. Seeds and pairs go through ParseSeed and ParsePair, which return
 * nullopt for text outside their format or range. Parsing leaves the random generator alone;
 * ApplySeed sets it in a separate call.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <string_view>

#include "common/TessaryCommon.h"

#ifndef CAROMEL_VERSION
// Has to be a string literal, because it is joined to the neighbouring literals in the version
// text.
#define CAROMEL_VERSION "0"
#endif

std::optional<std::uint32_t> ParseSeed(const QString& text) {
  const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
  const QString digits = hex ? text.mid(2) : text;
  if (digits.isEmpty()) return std::nullopt;
  // Checked by hand because toULongLong would also take surrounding spaces or a plus sign.
  for (const QChar c : digits) {
    const bool ok = hex ? (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c))
                        : (c >= u'0' && c <= u'9');
    if (!ok) return std::nullopt;
  }
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
  // ok is false past 64 bits, and the comparison catches what lies between: 4294967295 passes,
  // 4294967296 does not.
  if (!ok || value > 0xFFFF'FFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

namespace {

// How an option takes its value. SplitQtArguments decides from it whether "=" is accepted and
// whether the next argument belongs to the option.
enum class TQtValue {
  None,             // a flag: -reverse
  Separate,         // -session ID
  SeparateOrEquals  // -style Fusion or -style=Fusion
};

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
  if (!written.startsWith(u'-')) return nullptr;
  // Drops one or two dashes, so "-style" and "--style" both look up "style". The match is exact
  // and case-sensitive; "---style" leaves "-style" and finds nothing.
  const QString name = written.mid(written.startsWith(QLatin1String("--")) ? 2 : 1);
  for (const TQtOption& option : KQtOptions) {
    if (name == QLatin1String(option.Name.data(), static_cast<qsizetype>(option.Name.size()))) {
      return &option;
    }
  }
  return nullptr;
}

struct TSplitArguments {
  QStringList Ours;  // the program name first, as QCommandLineParser expects
  // Indices into the full argument list, not into Ours.
  QList<int> ForQt;
  QString Problem;  // a Qt option given in a form Qt would not take; empty when all is well
};

// Sets Qt's options and their values apart from ours, keeping their order. A value is taken from
// the next argument whatever it looks like, as Qt itself does.
TSplitArguments SplitQtArguments(const QStringList& arguments) {
  TSplitArguments split;
  // value(0) yields an empty string for an empty list, so Ours still has an entry in the program
  // name's place.
  split.Ours << arguments.value(0);
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Everything from "--" on goes to the parser, so a "-style" after it is not taken for Qt's.
    // The parser counts what follows as positional, which ParseCommandLine refuses.
    if (argument == QLatin1String("--")) {
      split.Ours << arguments.mid(i);
      break;
    }
    const qsizetype equals = argument.indexOf(u'=');
    const bool hasEquals = equals >= 0;
    const QString written = hasEquals ? argument.left(equals) : argument;  // "-style", "--style"
    const TQtOption* option = FindQtOption(written);
    if (!option) {
      split.Ours << argument;
      continue;
    }
    if (hasEquals && option->Value == TQtValue::None) {
      split.Problem = QStringLiteral("Option '%1' takes no value.").arg(written);
      break;
    }
    if (hasEquals && option->Value == TQtValue::Separate) {
      split.Problem =
          QStringLiteral("Option '%1' takes its value as the next argument.").arg(written);
      break;
    }
    // For "caromel -style Fusion --seed 7" ForQt becomes {1, 2} and Ours {caromel, --seed, 7};
    // "-style=Fusion" adds a single index.
    split.ForQt << i;
    if (option->Value == TQtValue::None || hasEquals) continue;
    if (i + 1 == arguments.size()) {
      split.Problem = QStringLiteral("Missing value after '%1'.").arg(argument);
      break;
    }
    // Stepping over the value keeps the loop from reading it as an option: in "-title -reverse"
    // the second word is the title.
    split.ForQt << ++i;
  }
  return split;
}

// Built from the table that FindQtOption searches, so the help lists exactly the options that are
// recognised.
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

TCommandLineResult ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Simulates one ball on a frictionless square billiard table and replays "
      "its path.\n\nQt's own options, such as -platform, -style, -display, -geometry "
      "and\n-session, are passed on to Qt; --help-all lists them."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption seed(
      QStringLiteral("seed"),
      QStringLiteral("Start the first \"New Simulation\" from this 32-bit generator state "
                     "(decimal, or hexadecimal after 0x)."),
      QStringLiteral("N"));
  parser.addOption(seed);
  const QCommandLineOption start(
      QStringLiteral("start"),
      QStringLiteral("Start the first run at X,Y, each within (-8, 8), e.g. 0.5,-3."),
      QStringLiteral("X,Y"));
  parser.addOption(start);
  const QCommandLineOption velocity(
      QStringLiteral("velocity"),
      QStringLiteral("Move the first run by VX,VY a step, each within [-0.01, 0.01], not both "
                     "0, e.g. 0.004,0.0024721."),
      QStringLiteral("VX,VY"));
  parser.addOption(velocity);
  // "-stlye" is then one unknown option, not five unknown letters.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

  TCommandLineResult result;
  const QString program = arguments.value(0, QStringLiteral("caromel"));
  // Fills the shared result and returns a copy of it. The pair lambda below ignores that copy, and
  // its caller returns result itself.
  const auto usage = [&](const QString& problem) {
    result.Action = TCommandLineAction::ExitUsage;
    result.Output =
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, problem);
    return result;
  };

  const TSplitArguments split = SplitQtArguments(arguments);
  if (!split.Problem.isEmpty()) return usage(split.Problem);
  result.Options.ForQt = split.ForQt;
  // parse, unlike process, reports an error by returning false and neither prints nor exits, so
  // the caller decides what happens.
  if (!parser.parse(split.Ours)) return usage(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
  }
  // addHelpOption also registers help-all, but the option it returns covers only help, hence the
  // lookup by name. Help is settled before any value is checked: "--help --seed x" prints the
  // help, while an unknown option has already been refused.
  const bool helpAll = parser.isSet(QStringLiteral("help-all"));
  if (parser.isSet(help) || helpAll) {
    result.Action = TCommandLineAction::ExitOk;
    // Parsed before the application object exists, so the parser cannot name the program.
    result.Output = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                              QFileInfo(program).fileName());
    if (helpAll) result.Output += QtOptionsHelp();
    return result;
  }
  if (parser.isSet(version)) {
    result.Action = TCommandLineAction::ExitOk;
    result.Output = QStringLiteral("Caromel " CAROMEL_VERSION "\n");
    return result;
  }
  if (parser.isSet(seed)) {
    // value() would quietly give the last of several; the list makes a repeated option visible.
    const QStringList values = parser.values(seed);
    if (values.size() > 1) return usage(QStringLiteral("--seed is given more than once"));
    result.Options.Seed = ParseSeed(values[0]);
    if (!result.Options.Seed) {
      return usage(QStringLiteral("bad seed '%1': expected a whole number from 0 to 4294967295, "
                                  "decimal or 0x-hexadecimal")
                       .arg(values[0]));
    }
  }
  // Returns true with out left empty when the option is absent. False means that usage has already
  // filled result, which the caller must then return.
  const auto pair = [&](const QCommandLineOption& option, double lowest, double highest, bool open,
                        std::optional<TVector2>& out, const char* expected) {
    const QStringList values = parser.values(option);
    if (values.isEmpty()) return true;
    const QString name = option.names().constFirst();
    if (values.size() > 1) {
      usage(QStringLiteral("--%1 is given more than once").arg(name));
      return false;
    }
    out = ParsePair(values[0], lowest, highest, open);
    if (!out) {
      usage(
          QStringLiteral("bad %1 '%2': expected %3").arg(name, values[0], QLatin1String(expected)));
      return false;
    }
    return true;
  };
  // Open bounds refuse a start on a wall, whereas the velocity below may equal its bounds.
  if (!pair(start, -TableHalfSize, TableHalfSize, true, result.Options.FirstRun.Start,
            "two numbers X,Y, each greater than -8 and less than 8")) {
    return result;
  }
  if (!pair(velocity, -WallTolerance, WallTolerance, false, result.Options.FirstRun.Velocity,
            "two numbers VX,VY, each from -0.01 to 0.01, not both 0")) {
    return result;
  }
  const std::optional<TVector2>& v = result.Options.FirstRun.Velocity;
  // The range check lets zero through, so the pair is tested here: "0,0.001" passes, and "-0,0" is
  // refused because -0.0 equals 0.0.
  if (v && v->X == 0.0 && v->Y == 0.0) {
    return usage(
        QStringLiteral("bad velocity '%1': the ball would never move").arg(parser.value(velocity)));
  }
  return result;
}

std::optional<TVector2> ParsePair(const QString& text, double lowest, double highest, bool open) {
  const QStringList parts = text.split(u',');
  // "1" gives one part and "1,2,3" three, and both are refused. "1," does give two, but the empty
  // second one fails the conversion.
  if (parts.size() != 2) return std::nullopt;
  double values[2] = {};
  for (int i = 0; i < 2; ++i) {
    // The C locale: a decimal point, whatever the desktop's language.
    bool ok = false;
    values[i] = QLocale::c().toDouble(parts[i], &ok);
    // The conversion accepts "inf" and "nan" as numbers, so ok alone does not prove a finite
    // value.
    if (!ok || !std::isfinite(values[i])) return std::nullopt;
    const bool inside = open ? (values[i] > lowest && values[i] < highest)
                             : (values[i] >= lowest && values[i] <= highest);
    if (!inside) return std::nullopt;
  }
  return TVector2{values[0], values[1]};
}

void ApplySeed(const TCommandLine& options) {
  // Tests whether a seed was given, not its value, so "--seed 0" sets the state to 0.
  if (options.Seed) {
    SetUniformRandomState(*options.Seed);
  } else {
    SeedUniformRandom();
  }
}
