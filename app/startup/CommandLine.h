#pragma once

// The program's command line: an optional run file (FILE.caromel), --help, --version, --seed N,
// --start X,Y, --velocity VX,VY, --speed S, --steps N, --model stepped|exact, --run, the outputs
// --picture, --video, --csv, --coverage and --coverage-plot with --size or --frame and --caption
// (--duration SECONDS with --video), the coverage map (--coverage-map with --map-grid, --map-angles, --map-lengths,
// --map-model, --threads and --map-shard, or merged with --coverage-map-from), a pair of runs (--compare models, or a second run: --compare-start X,Y,
// --compare-velocity VX,VY, --compare-seed N, --compare-steps N, --compare-model M), the
// view (--point, --density, --plot, --square, --mark-ball: the view option table's flags), and
// Qt's own options (-platform, -style, -display, -session, ...), which are set aside for
// QApplication. The view and the pair are the window's at start as well as the outputs'.
// Parsed before the application object exists, so that help, version and a bad command line
// need no display and never open a window.
//
// A run file sets the run (start, velocity, steps, model), the speed and the view (--point,
// --density, --plot, --square, --mark-ball) as those options would; an option given after the
// file overrides it, one given before it is overridden. The file is read while parsing.
//
// Numbers: spaces and tabs around each number are ignored ("--seed ' 1'", "--start
// '1.5 , 0.5'"); nothing else may stand around or inside one.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/runs/RunRecord.h"
#include "app/startup/QuotedValue.h"
#include "app/workspace/ViewOptions.h"
#include "app/startup/WindowSize.h"
#include "sim/CoverageMap.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"

struct TCommandLine {
  // The random generator's 32-bit state that the first "New Simulation" draws from.
  std::optional<std::uint32_t> Seed;
  // Start point and velocity chosen for the first "New Simulation" in place of its draws.
  TRunChoice FirstRun;
  // Points in every run, the window's and the outputs', MinPathLength..MaxPathLength.
  std::int32_t Steps = PathLength;
  // The path every run follows: the stepped integrator, or the exact billiard.
  TPathModel Model = TPathModel::Stepped;
  // The window starts its first run at once instead of waiting for "New Simulation".
  bool RunAtStart = false;
  // The speed the window starts with, 0..MaxSpeed; the window's own default when not given.
  // With Duration, the speed that length asks for (SpeedForSeconds).
  std::optional<std::int32_t> Speed;
  // The video's length in seconds, above 0 and at most MaxVideoSeconds: it chooses Speed.
  std::optional<double> Duration;
  // Files to write from one run instead of opening the window; none of them: the window.
  QString Picture;   // .png: the end of the run
  QString Video;     // .mp4, .webm or .gif: the replay, a frame a tick
  QString Csv;       // .csv: the path
  QString Coverage;  // .csv: how many cells the run has visited, step by step
  QString CoveragePlot;  // .svg or .png: the coverage plot of both models, on its own
  // .csv, .png or .svg: the coverage map of the run's start and length (CoverageMapRun.h), on
  // its own: no other output goes with it.
  QString CoverageMap;
  // The map's directions and step lengths (its start and length are set when it is made).
  TCoverageMapGrid MapGrid;
  // The model the map's picture shows; none: both side by side.
  std::optional<TPathModel> MapModel;
  // Threads the map's cells run on; 0: one for each core.
  int Threads = 0;
  // The part of the map to compute and write as a shard table; none: the whole map.
  std::optional<TMapShard> MapShard;
  // Shard tables to merge into the map instead of computing it (--coverage-map-from A B ...).
  QStringList CoverageMapFrom;
  // A second run beside the first in the outputs and the window's compare view (none of them:
  // one run); the window shows a second run only beside a run: with --run or a run file.
  // CompareModels: the first run in the stepped model on the left, in the exact billiard on the
  // right, whatever Model says. Else a second run on the left, the first run on the right:
  // CompareStart, CompareVelocity its start and velocity; CompareSeed the generator state it is
  // drawn from as --seed draws the first (named by its seed unless both of those are given);
  // CompareSteps, CompareModel its length and model; the first run's where none is given (see
  // CommandLinePair). Never both kinds.
  bool CompareModels = false;
  std::optional<TVector2> CompareStart;
  std::optional<TVector2> CompareVelocity;
  std::optional<std::uint32_t> CompareSeed;
  std::optional<std::int32_t> CompareSteps;
  std::optional<TPathModel> CompareModel;
  bool Compares() const { return CompareModels || SecondRun(); }
  bool SecondRun() const {
    return CompareStart || CompareVelocity || CompareSeed || CompareSteps || CompareModel;
  }
  // The window's client size the outputs are drawn at, and what they show.
  QSize Size = WindowSize::DefaultClient;
  // Size was given as the picture's own (--frame): the area above the panel, Size less the panel.
  bool Framed = false;
  // The window manager's frame around the window whose outputs these are (--window-frame): the
  // stretched view follows the window's outer size, frame included, as a framed window's
  // screen does. None by default, as for a window without a window manager.
  QSize WindowFrame{0, 0};
  // --caption: a strip naming the run (CaptionStrip) under the picture and every frame of the
  // video. The picture grows by it, or keeps the frame's size when Framed.
  bool Caption = false;
  // How the window, the picture and the video show the run: the flags of the view option table
  // (ViewOptionTable.h), --point, --density, --plot, --square and --mark-ball.
  TViewOptions View;
  bool Exports() const {
    return !Picture.isEmpty() || !Video.isEmpty() || !Csv.isEmpty() || !Coverage.isEmpty() ||
           !CoveragePlot.isEmpty() || !CoverageMap.isEmpty();
  }
  // The run file's run, with the options given after it applied (and the cursor kept within
  // the run); its seed only while its start and velocity are the file's. None without a file.
  // The options above already hold its values.
  std::optional<TRunRecord> OpenedRun;
  // Positions in the parsed arguments of Qt's own options and their values, in the order given;
  // the program hands exactly these, after its name, to QApplication.
  QList<int> ForQt;
};

enum class TCommandLineAction {
  Run,        // start the program with the options parsed
  ExitOk,     // help or version was asked for; print Output to stdout, exit 0
  ExitUsage,  // unknown option, bad value or bad run file; print Output (one line) to stderr,
              // exit 2
  // --manual-page, which the help does not list: print the manual page (roff), exit 0.
  ManualPage,
};

struct TCommandLineResult {
  TCommandLineAction Action = TCommandLineAction::Run;
  QString Output;
  TCommandLine Options;
};

inline constexpr int KUsageExitCode = 2;

// One row of --help: an option's name without its dashes (empty for the run file), the name of
// its value (empty for a flag) and what it does.
struct TOptionHelp {
  QString Name;
  QString ValueName;
  QString Help;
};

// What --help says of the program, before its options.
QString CommandLineDescription();
// --help's rows in its order: the program's options (help and version, which Qt's parser adds,
// are not among them), then the run file.
std::vector<TOptionHelp> OptionsHelp();

// The one line a usage problem is told in: the problem, then where to read more.
QString UsageLine(const QString& program, QString problem);

// Why a video of frames (device pixels at ratio 1) cannot be written, in the options' own
// terms (their --size or --frame, and the video's format); empty when it can, or when the
// options write no video.
QString VideoFramesProblem(const TCommandLine& options, QSize frames);

// arguments[0] is the program name. An option of Qt's that needs a value and has none is a usage
// error here, rather than something Qt would silently ignore.
TCommandLineResult ParseCommandLine(const QStringList& arguments);

// Seeds the program's random generator: from the --seed value when given, else from the clock.
void ApplySeed(const TCommandLine& options);

// The start and velocity that the first "New Simulation" draws from the generator state seed;
// the program's generator is left as it was.
TRunStart SeedsDraws(std::uint32_t seed);

// The pair the options ask to show beside first: nothing, the other model, or the second run
// (TCommandLine::CompareSeed and the rest), first's start, velocity, length and model where
// they give none.
TCompareRecord CommandLinePair(const TCommandLine& options, const TRunRecord& first);

// Two finite decimal numbers separated by a comma ("-1.5,2e-3"), each within [lowest, highest]
// and, when open is set, not on either bound. Spaces and tabs around each are ignored.
std::optional<TVector2> ParsePair(const QString& text, double lowest, double highest, bool open);

// A whole number by the command line's grammar (KCommandLineIntegers: decimal digits, or 0x
// followed by hexadecimal digits, spaces and tabs around ignored) within [lowest, highest].
std::optional<std::int64_t> ParseWholeNumber(const QString& text, std::int64_t lowest,
                                             std::int64_t highest);

// The two sides of a pair of runs (TCommandLine::Compares).
enum class TCompareSide { Left, Right };
// The file one side of a pair writes for an output named file: "-left" or "-right" put before
// its extension ("out/path.csv": "out/path-left.csv"); empty when file is.
QString CompareSideFile(const QString& file, TCompareSide side);

// A seed: a whole number within 32 bits.
std::optional<std::uint32_t> ParseSeed(const QString& text);

