#pragma once

// The program's command line: --help, --version, --seed N, --start X,Y, --velocity VX,VY,
// and Qt's own options (-platform,
// -style, -display, -session, ...), which are set aside for QApplication. Parsed before the
// application object exists, so that help, version and a bad command line need no display and
// never open a window.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "sim/PathIntegrator.h"

struct TCommandLine {
  // The random generator's 32-bit state that the first "New Simulation" draws from.
  std::optional<std::uint32_t> Seed;
  // Start point and velocity chosen for the first "New Simulation" in place of its draws.
  TRunChoice FirstRun;
  // Positions in the parsed arguments of Qt's own options and their values, in the order given;
  // the program hands exactly these, after its name, to QApplication.
  QList<int> ForQt;
};

enum class TCommandLineAction {
  Run,        // start the program with the options parsed
  ExitOk,     // help or version was asked for; print Output to stdout, exit 0
  ExitUsage,  // unknown option or bad value; print Output to stderr, exit 2
};

struct TCommandLineResult {
  TCommandLineAction Action = TCommandLineAction::Run;
  QString Output;
  TCommandLine Options;
};

inline constexpr int KUsageExitCode = 2;

// arguments[0] is the program name. An option of Qt's that needs a value and has none is a usage
// error here, rather than something Qt would silently ignore.
TCommandLineResult ParseCommandLine(const QStringList& arguments);

// Seeds the program's random generator: from the --seed value when given, else from the clock.
void ApplySeed(const TCommandLine& options);

// Two finite decimal numbers separated by a comma ("-1.5,2e-3"), each within [lowest, highest]
// and, when open is set, not on either bound.
std::optional<TVector2> ParsePair(const QString& text, double lowest, double highest, bool open);

// A seed written as decimal digits or as 0x followed by hexadecimal digits, within 32 bits.
std::optional<std::uint32_t> ParseSeed(const QString& text);
