#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "common/TessaryCommon.h"

#ifndef CAROMEL_VERSION
#define CAROMEL_VERSION "0"
#endif

std::optional<std::uint32_t> ParseSeed(const QString& text) {
  const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
  const QString digits = hex ? text.mid(2) : text;
  if (digits.isEmpty()) return std::nullopt;
  for (const QChar c : digits) {
    const bool ok = hex ? (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c))
                        : (c >= u'0' && c <= u'9');
    if (!ok) return std::nullopt;
  }
  bool ok = false;
  const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
  if (!ok || value > 0xFFFF'FFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

TCommandLineResult ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Simulates one ball on a frictionless square billiard table and replays "
                     "its path."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption seed(
      QStringLiteral("seed"),
      QStringLiteral("Start the first \"New Simulation\" from this 32-bit generator state "
                     "(decimal, or hexadecimal after 0x)."),
      QStringLiteral("N"));
  parser.addOption(seed);

  TCommandLineResult result;
  const QString program = arguments.value(0, QStringLiteral("caromel"));
  const auto usage = [&](const QString& problem) {
    result.Action = TCommandLineAction::ExitUsage;
    result.Output =
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, problem);
    return result;
  };

  if (!parser.parse(arguments)) return usage(parser.errorText());
  if (!parser.positionalArguments().isEmpty()) {
    return usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]));
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    result.Action = TCommandLineAction::ExitOk;
    // Parsed before the application object exists, so the parser cannot name the program.
    result.Output = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                              QFileInfo(program).fileName());
    return result;
  }
  if (parser.isSet(version)) {
    result.Action = TCommandLineAction::ExitOk;
    result.Output = QStringLiteral("Caromel " CAROMEL_VERSION "\n");
    return result;
  }
  if (parser.isSet(seed)) {
    const QStringList values = parser.values(seed);
    if (values.size() > 1) return usage(QStringLiteral("--seed is given more than once"));
    result.Options.Seed = ParseSeed(values[0]);
    if (!result.Options.Seed) {
      return usage(QStringLiteral("bad seed '%1': expected a whole number from 0 to 4294967295, "
                                  "decimal or 0x-hexadecimal")
                       .arg(values[0]));
    }
  }
  return result;
}

void ApplySeed(const TCommandLine& options) {
  if (options.Seed) {
    SetUniformRandomState(*options.Seed);
  } else {
    SeedUniformRandom();
  }
}
