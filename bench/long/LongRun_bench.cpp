// What a long run costs the user, in one run of this program:
//
// 1. The integrator (IntegrateFrom) at 100 million points against 100 runs of a million that
//    continue one another, so that both sides compute the same points. Both paths are
//    allocated and written before any clock starts: page faults are the allocator's, not the
//    integrator's. Interleaved, one long run then the hundred short ones, pair after pair; the
//    claim is the median of the pairs' ratios.
// 2. The real main window at 100 million points: a new run replayed to its end at speed
//    1 000 000 (100 ticks, each with its picture), then every stepping and view command timed
//    from the trigger until its picture has been painted (and the widgets repainted): the
//    median of a few repetitions each. The window's timer is not left to fire: its slot is
//    driven directly, as the tests do, so that no tick lands inside a command's time.
// 3. Making a path of 100 million points while the window answers: New Simulation to its first
//    frame, and M followed by another command until that one is painted, each against the same
//    window making the whole path before it answers, interleaved; then the longest time
//    between two frames presented while a path is made in storage new to the process, the
//    window's timer running as it does for the user.
// 4. The peak resident memory (VmHWM) of a scripted use (a new run replayed to its end, the
//    density view stepped back and forth, the trace again, another new run to its end) at a
//    million and at 100 million points. Peak memory is per process, so each script runs in a
//    child: this program started again with --rss-script=N, which prints its figures.
//
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_long

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/window/WindowServices.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "common/TessaryCommon.h"
#include "render/SceneView.h"
#include "sim/PathIntegrator.h"
#include "sim/Replay.h"

namespace {

constexpr std::int32_t KLong = MaxPathLength;  // 100 000 000
constexpr std::int32_t KShort = PathLength;    // 1 000 000
constexpr int KChunks = KLong / KShort;
constexpr int KIntegratorPairs = 11;
constexpr int KCommandRepeats = 5;
constexpr std::int32_t KFullSpeed = 1'000'000;
constexpr std::uint32_t KRunSeed = 20240607;
constexpr int KChildGiveUpMs = 150'000;

constexpr double KIntegratorRatioTarget = 1.1;
constexpr double KCommandTargetMs = 100;
constexpr double KRecountTargetMs = 1000;
constexpr double KTickTargetMs = 30;
constexpr double KShortRssTargetMb = 160;
constexpr double KLongRssTargetMb = 16.0 * KLong / 1e6 + 250;  // 16 bytes a step + 250 MB

const char* MetText(bool met) {
  return met ? "met" : "NOT met";
}

// The closing table: one row per claim.
struct TRow {
  std::string What;
  std::string Figure;
  std::string Target;
  bool Met = false;
};
std::vector<TRow> GTable;

void AddRow(std::string what, double figure, const char* unit, double target, int decimals = 1) {
  char figureText[64];
  char targetText[64];
  std::snprintf(figureText, sizeof figureText, "%.*f %s", decimals, figure, unit);
  std::snprintf(targetText, sizeof targetText, "<= %.*f %s", decimals, target, unit);
  GTable.push_back({std::move(what), figureText, targetText, figure <= target});
}

void RunEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// ---------------------------------------------------------------------------------------------
// 1. The integrator.

double IntegrateLongMs(std::vector<TVector2>& path, const TRunStart& start) {
  path[0] = start.Point;
  TVector2 velocity = start.Velocity;
  benchmark::ClobberMemory();
  const double t0 = WallSeconds();
  IntegrateFrom(path, velocity);
  benchmark::DoNotOptimize(path.data());
  benchmark::DoNotOptimize(velocity);
  benchmark::ClobberMemory();
  return (WallSeconds() - t0) * 1e3;
}

// The hundred short runs, each going on from the last point and velocity of the one before.
double IntegrateChunksMs(std::vector<TVector2>& path, const TRunStart& start) {
  TVector2 point = start.Point;
  TVector2 velocity = start.Velocity;
  benchmark::ClobberMemory();
  const double t0 = WallSeconds();
  for (int chunk = 0; chunk < KChunks; ++chunk) {
    path[0] = point;
    IntegrateFrom(path, velocity);
    point = path.back();
  }
  benchmark::DoNotOptimize(path.data());
  benchmark::DoNotOptimize(velocity);
  benchmark::ClobberMemory();
  return (WallSeconds() - t0) * 1e3;
}

void BenchIntegrator() {
  std::printf("1. Integrator: %d points in one run against %d runs of %d, interleaved\n", KLong,
              KChunks, KShort);
  std::fflush(stdout);
  // Value-initialised: every page is written before the clocks start.
  std::vector<TVector2> longPath(KLong);
  std::vector<TVector2> shortPath(KShort);
  SetUniformRandomState(KRunSeed);
  const TRunStart start = DrawRunStart([] { return UniformRandom(); });
  IntegrateChunksMs(shortPath, start);  // warm up
  std::vector<double> longMs, chunksMs;
  for (int pair = 0; pair < KIntegratorPairs; ++pair) {
    longMs.push_back(IntegrateLongMs(longPath, start));
    chunksMs.push_back(IntegrateChunksMs(shortPath, start));
    std::printf("  pair %d: 1e8 in one run %7.1f ms, 100 x 1e6 %7.1f ms, ratio %.3f\n", pair + 1,
                longMs.back(), chunksMs.back(), longMs.back() / chunksMs.back());
    std::fflush(stdout);
  }
  const double ratio = MedianPairwiseRatio(longMs, chunksMs);
  std::printf(
      "  median: %.1f ms against %.1f ms (%.2f ns a point); median pairwise ratio %.3f, "
      "target <= %.2f: %s\n\n",
      Median(longMs), Median(chunksMs), Median(longMs) * 1e6 / KLong, ratio, KIntegratorRatioTarget,
      MetText(ratio <= KIntegratorRatioTarget));
  AddRow("integrator 1e8 / (100 x 1e6), median pairwise ratio", ratio, "", KIntegratorRatioTarget,
         3);
}

// ---------------------------------------------------------------------------------------------
// The window.

// The desktop's services, but nothing modal: an error is printed and remembered.
class TBenchServices : public TDesktopServices {
 public:
  bool QuerySpeed(QWidget*, QString&) override { return false; }
  void ReportError(QWidget*, const QString& text) override {
    std::fprintf(stderr, "the window reported: %s\n", text.toLocal8Bit().constData());
    Failed = true;
  }
  void ShowHelp(QWidget*, const QString&, const QString&) override {}
  bool Failed = false;
};

struct TWindow {
  TBenchServices* Services = nullptr;
  std::unique_ptr<TmainFrm> Frm;
};

TWindow OpenWindow(std::int32_t runLength) {
  TWindow window;
  auto services = std::make_unique<TBenchServices>();
  window.Services = services.get();
  window.Frm = std::make_unique<TmainFrm>(std::move(services));
  TmainFrm& frm = *window.Frm;
  frm.SetRunLength(runLength);
  frm.show();
  if (!QTest::qWaitForWindowExposed(&frm)) std::fputs("window not exposed\n", stderr);
  RunEventLoopFor(300);
  // Ticks are driven below, one by one; the window's own timer must not add any.
  frm.GLTimer->blockSignals(true);
  frm.SetSpeed(KFullSpeed);
  return window;
}

// What a command leaves to be done before the user sees it: the scene painted now, and the
// widgets (readout, label, buttons) repainted.
void ShowNow(TmainFrm& frm) {
  frm.Scene->RenderNow();
  QCoreApplication::processEvents();
}

// The ticks of a replay with their pictures: wall and process CPU milliseconds of each.
struct TTicks {
  std::vector<double> WallMs;
  std::vector<double> CpuMs;
};

// Ticks a new run to its end.
TTicks ReplayToEnd(TmainFrm& frm) {
  // The ticks measured are those of a replay whose path is made: the making is timed apart.
  Seam(frm).WaitUntilMade();
  TTicks ticks;
  const std::size_t guard = Seam(frm).Path().size() / KFullSpeed + 10;
  while (Seam(frm).Replay().State() == TReplayState::Running && ticks.WallMs.size() < guard) {
    const double wall0 = WallSeconds();
    const double cpu0 = CpuSeconds();
    frm.GLTimerTimer(frm.GLTimer);
    ShowNow(frm);
    ticks.CpuMs.push_back((CpuSeconds() - cpu0) * 1e3);
    ticks.WallMs.push_back((WallSeconds() - wall0) * 1e3);
  }
  if (Seam(frm).Replay().State() != TReplayState::Complete) {
    std::fprintf(stderr, "the replay did not complete after %zu ticks\n", ticks.WallMs.size());
  }
  return ticks;
}

double TriggerMs(TmainFrm& frm, QAction* action) {
  const double t0 = WallSeconds();
  action->trigger();
  ShowNow(frm);
  return (WallSeconds() - t0) * 1e3;
}

// ---------------------------------------------------------------------------------------------
// 2. Commands at 100 million points.

struct TCommand {
  TCommand(const char* name, double targetMs = KCommandTargetMs, const char* note = "")
      : Name(name), TargetMs(targetMs), Note(note) {}
  std::string Name;
  std::vector<double> Ms;
  double TargetMs;
  std::string Note;
};

// Whether the window shows what the command should have led to; complains otherwise.
bool Expect(TmainFrm& frm, const char* command, std::int32_t newest, bool density, bool trace) {
  const std::int32_t got = Seam(frm).Replay().Newest();
  const bool ok = got == newest && Seam(frm).ViewOptions().Density == density &&
                  Seam(frm).ViewOptions().Trace == trace && frm.Scene->Density() == density;
  if (!ok) {
    std::fprintf(stderr, "%s: newest %d (expected %d), density %d, trace %d\n", command, got,
                 newest, Seam(frm).ViewOptions().Density, Seam(frm).ViewOptions().Trace);
  }
  return ok;
}

// Times a and b alternately, KCommandRepeats times each, starting from the replay's last
// point; each must bring newest to the value given.
void TimePair(TmainFrm& frm, std::vector<TCommand>& out, TCommand a, QAction* actA,
              std::int32_t newestA, TCommand b, QAction* actB, std::int32_t newestB) {
  const bool density = Seam(frm).ViewOptions().Density;
  const bool trace = Seam(frm).ViewOptions().Trace;
  for (int r = 0; r < KCommandRepeats; ++r) {
    a.Ms.push_back(TriggerMs(frm, actA));
    Expect(frm, a.Name.c_str(), newestA, density, trace);
    b.Ms.push_back(TriggerMs(frm, actB));
    Expect(frm, b.Name.c_str(), newestB, density, trace);
  }
  out.push_back(std::move(a));
  out.push_back(std::move(b));
}

// Times a toggling action off and on again, KCommandRepeats times each.
template <typename TCheckOff, typename TCheckOn>
void TimeToggle(TmainFrm& frm, std::vector<TCommand>& out, const char* offName, const char* onName,
                QAction* action, TCheckOff checkOff, TCheckOn checkOn) {
  TCommand off(offName), on(onName);
  for (int r = 0; r < KCommandRepeats; ++r) {
    off.Ms.push_back(TriggerMs(frm, action));
    checkOff();
    on.Ms.push_back(TriggerMs(frm, action));
    checkOn();
  }
  out.push_back(std::move(off));
  out.push_back(std::move(on));
}

void PrintCommand(const TCommand& c) {
  std::printf("  %-40s", c.Name.c_str());
  for (double ms : c.Ms) std::printf(" %7.1f", ms);
  const double median = Median(c.Ms);
  std::printf("   median %7.1f ms, target <= %.0f ms: %s%s\n", median, c.TargetMs,
              MetText(median <= c.TargetMs), c.Note.c_str());
}

void BenchWindow() {
  std::printf("2. The window at %d points\n", KLong);
  TWindow window = OpenWindow(KLong);
  TmainFrm& frm = *window.Frm;
  std::printf("  platform %s, window %dx%d, scene %dx%d logical, device pixel ratio %.2f\n",
              QGuiApplication::platformName().toLocal8Bit().constData(), frm.width(), frm.height(),
              frm.Scene->Window().width(), frm.Scene->Window().height(), frm.devicePixelRatioF());

  SetUniformRandomState(KRunSeed);
  const double newRunMs = TriggerMs(frm, frm.actNewSimulation);
  const std::int32_t last = static_cast<std::int32_t>(Seam(frm).Path().size()) - 1;
  std::printf(
      "  New Simulation (path storage new to the process, %d points made on a worker, first "
      "picture): %.0f ms\n",
      last + 1, newRunMs);

  const TTicks ticks = ReplayToEnd(frm);
  double total = 0;
  for (double ms : ticks.WallMs) total += ms;
  const double tickMedian = Median(ticks.WallMs);
  std::printf(
      "  replay at speed %d: %zu ticks, %.0f ms in all; a tick with its picture: "
      "median %.1f ms (process CPU %.1f ms), max %.1f ms; target <= %.0f ms: %s\n",
      KFullSpeed, ticks.WallMs.size(), total, tickMedian, Median(ticks.CpuMs),
      *std::max_element(ticks.WallMs.begin(), ticks.WallMs.end()), KTickTargetMs,
      MetText(tickMedian <= KTickTargetMs));
  AddRow("replay tick at speed 1e6 with its picture (median)", tickMedian, "ms", KTickTargetMs);
  Expect(frm, "the replay's end", last, false, true);

  std::vector<TCommand> commands;
  const std::int32_t page = static_cast<std::int32_t>(Seam(frm).Replay().PageStep());
  TimePair(frm, commands, {"step back (Left)"}, frm.actStepBack, last - 1, {"step forward (Right)"},
           frm.actStepForward, last);
  TimePair(frm, commands, {"Page Up"}, frm.actPageBack, last - page, {"Page Down"},
           frm.actPageForward, last);
  TimePair(frm, commands, {"Home"}, frm.actFirstPoint, 0, {"End (after Home)"}, frm.actLastPoint,
           last);
  TimeToggle(
      frm, commands, "trace off (Ctrl+T)", "trace on (Ctrl+T)", frm.actShowTrace,
      [&] { return Expect(frm, "trace off", last, false, false); },
      [&] { return Expect(frm, "trace on", last, false, true); });

  // The window's trace counted the density as it grew: even the first switch only colours.
  TCommand firstOn("density on, first time");
  firstOn.Ms.push_back(TriggerMs(frm, frm.actDensity));
  Expect(frm, firstOn.Name.c_str(), last, true, true);
  commands.push_back(firstOn);
  TimeToggle(
      frm, commands, "density off (V)", "density on again (V)", frm.actDensity,
      [&] { return Expect(frm, "density off", last, false, true); },
      [&] { return Expect(frm, "density on again", last, true, true); });
  TimePair(frm, commands, {"density: Page Up (takes 1e6 out)"}, frm.actPageBack, last - page,
           {"density: Page Down (adds 1e6)"}, frm.actPageForward, last);
  TimePair(frm, commands, {"density: Home"}, frm.actFirstPoint, 0,
           {"density: End after Home"},
           frm.actLastPoint, last);
  // A jump back past the middle: without the kept copies of the counts this counted 45 % of
  // the run afresh.
  {
    TCommand middle("density: to 45 % of the run"), end("density: End from there");
    const std::int32_t at = static_cast<std::int32_t>(std::int64_t{last} * 45 / 100);
    for (int r = 0; r < KCommandRepeats; ++r) {
      double t0 = WallSeconds();
      Seam(frm).StepTo(at);
      ShowNow(frm);
      middle.Ms.push_back((WallSeconds() - t0) * 1e3);
      Expect(frm, middle.Name.c_str(), at, true, true);
      end.Ms.push_back(TriggerMs(frm, frm.actLastPoint));
      Expect(frm, end.Name.c_str(), last, true, true);
    }
    commands.push_back(std::move(middle));
    commands.push_back(std::move(end));
  }
  TriggerMs(frm, frm.actDensity);  // back to the trace

  // The path's storage is now reused: no page of it is new to the process.
  const double againMs = TriggerMs(frm, frm.actNewSimulation);
  std::printf("  New Simulation again (the storage reused): %.0f ms\n", againMs);

  std::printf("  commands from the replay's end, each until its picture is painted (ms):\n");
  for (const TCommand& c : commands) {
    PrintCommand(c);
    AddRow(c.Name, Median(c.Ms), "ms", c.TargetMs);
  }
  if (window.Services->Failed) std::printf("  the window reported an error (see above)\n");
  std::printf("\n");
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// 3. Making a long path while the window answers.
//
// The window makes a long path on a worker, replaying its first piece at once; the
// straightforward way, the same window with the path made whole before the command returns
// (TPathMaking::AtOnce), is the other side of each pair. The sides alternate, A B A B, and
// every pair starts from the same state.

// Times a command and the command after it, until the second's picture is painted.
double TriggerPairMs(TmainFrm& frm, QAction* first, QAction* second) {
  const double t0 = WallSeconds();
  first->trigger();
  ShowNow(frm);
  if (second != nullptr) {
    second->trigger();
    ShowNow(frm);
  }
  return (WallSeconds() - t0) * 1e3;
}

struct TMakingPair {
  std::string Name;
  std::vector<double> Ours, Straight;
};

void PrintMakingPair(const TMakingPair& p) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < p.Ours.size(); ++i) ratios.push_back(p.Ours[i] / p.Straight[i]);
  const double ours = Median(p.Ours);
  std::printf("  %-52s ours median %7.1f ms, made at once %7.1f ms, ratio %.3f; target <= %.0f ms: "
              "%s\n",
              p.Name.c_str(), ours, Median(p.Straight), Median(ratios), KCommandTargetMs,
              MetText(ours <= KCommandTargetMs));
  AddRow(p.Name, ours, "ms", KCommandTargetMs);
}

// The longest time between two frames the window presents while a new path of KLong points is
// made in storage new to the process, the timer running as it does for the user; and the time
// from the command to the first frame.
struct TFrameGaps {
  double FirstMs = 0;
  double LongestMs = 0;
  int Frames = 0;
  double MakingMs = 0;
};

TFrameGaps FramesWhileMaking(TmainFrm& frm, TPathMaking making) {
  // A replay that shares the current path keeps its storage, as a video being written does:
  // the new path takes storage of its own, every page of it new to the process.
  const TReplay holder = Seam(frm).Replay().FromStart();
  Seam(frm).SetPathMaking(making, TReplay::KMadeAtOnce);
  std::vector<double> frames;
  const QMetaObject::Connection counting =
      QObject::connect(&frm.Scene->Window(), &QOpenGLWindow::frameSwapped,
                       [&frames] { frames.push_back(WallSeconds()); });
  frm.GLTimer->blockSignals(false);
  const double t0 = WallSeconds();
  frm.actNewSimulation->trigger();
  // Until the path is made and a second more has been shown.
  double madeAt = 0;
  while (madeAt == 0 || WallSeconds() < madeAt + 1.0) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (madeAt == 0 && !Seam(frm).Replay().Making()) madeAt = WallSeconds();
  }
  frm.GLTimer->blockSignals(true);
  QObject::disconnect(counting);
  Seam(frm).SetPathMaking(TPathMaking::Background, TReplay::KMadeAtOnce);
  TFrameGaps gaps;
  gaps.Frames = static_cast<int>(frames.size());
  gaps.MakingMs = (madeAt - t0) * 1e3;
  double before = t0;
  for (const double at : frames) {
    gaps.LongestMs = std::max(gaps.LongestMs, (at - before) * 1e3);
    before = at;
  }
  if (!frames.empty()) gaps.FirstMs = (frames.front() - t0) * 1e3;
  return gaps;
}

void BenchMaking() {
  std::printf("3. Making a path of %d points while the window answers (ours against the same "
              "window making the whole path before it answers)\n",
              KLong);
  TWindow window = OpenWindow(KLong);
  TmainFrm& frm = *window.Frm;
  SetUniformRandomState(KRunSeed);
  frm.actNewSimulation->trigger();
  Seam(frm).WaitUntilMade();
  ShowNow(frm);

  const auto side = [&](bool ours) {
    Seam(frm).SetPathMaking(ours ? TPathMaking::Background : TPathMaking::AtOnce,
                            TReplay::KMadeAtOnce);
  };
  TMakingPair newRun{"New Simulation to its first frame (storage reused)", {}, {}};
  TMakingPair model{"M, then P answered and painted (paused at 3 %)", {}, {}};
  for (int r = 0; r < KCommandRepeats; ++r) {
    for (const bool ours : {true, false}) {
      side(ours);
      const double ms = TriggerPairMs(frm, frm.actNewSimulation, nullptr);
      (ours ? newRun.Ours : newRun.Straight).push_back(ms);
      Seam(frm).WaitUntilMade();
      ShowNow(frm);
    }
  }
  // Paused at 3 % of the run, with the coverage plot and the density view, as a user looks.
  frm.actPause->trigger();
  frm.actFirstPoint->trigger();
  for (int i = 0; i < 3; ++i) frm.actPageForward->trigger();
  frm.actCoveragePlot->trigger();
  frm.actDensity->trigger();
  ShowNow(frm);
  for (int r = 0; r < KCommandRepeats; ++r) {
    for (const bool ours : {true, false}) {
      side(ours);
      // Paused: P resumes; the pair ends paused again by a second P, untimed.
      const double ms = TriggerPairMs(frm, frm.actSwitchModel, frm.actPause);
      (ours ? model.Ours : model.Straight).push_back(ms);
      frm.actPause->trigger();
      Seam(frm).WaitUntilMade();
      ShowNow(frm);
      if (!Seam(frm).Paused()) std::fprintf(stderr, "M pair: not paused again\n");
    }
  }
  side(true);
  frm.actDensity->trigger();
  frm.actCoveragePlot->trigger();
  frm.actPause->trigger();
  PrintMakingPair(newRun);
  PrintMakingPair(model);

  // The frames, at speed 1 000 000 as in the replay above, in storage new to the process.
  const TFrameGaps ours = FramesWhileMaking(frm, TPathMaking::Background);
  const TFrameGaps straight = FramesWhileMaking(frm, TPathMaking::AtOnce);
  std::printf("  a new path in new storage, the timer running: made in %.0f ms (made at once: "
              "%.0f ms); first frame after %.1f ms (made at once: %.1f ms); %d frames, the longest "
              "time between two %.1f ms (made at once: %.1f ms); target <= %.0f ms: %s\n",
              ours.MakingMs, straight.MakingMs, ours.FirstMs, straight.FirstMs, ours.Frames,
              ours.LongestMs, straight.LongestMs, KCommandTargetMs,
              MetText(ours.LongestMs <= KCommandTargetMs));
  AddRow("longest time between frames while a path is made", ours.LongestMs, "ms",
         KCommandTargetMs);
  AddRow("New Simulation to its first frame, new storage", ours.FirstMs, "ms", KCommandTargetMs);
  if (window.Services->Failed) std::printf("  the window reported an error (see above)\n");
  std::printf("\n");
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// 4. Peak memory, in a child process per length.

double StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::atof(line.c_str() + n + 1);
    }
  }
  return 0;
}

// Resident memory now by mapping (heap, anonymous, each library), the largest first.
void PrintMappings(int top) {
  std::ifstream smaps("/proc/self/smaps");
  std::map<std::string, double> kb;
  std::string line, name;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    const bool field =
        colon != std::string::npos && colon < 24 && line.find(' ') > colon;  // "Rss:   123 kB"
    if (!field) {
      // A mapping's header: address perms offset dev inode [path]
      std::istringstream header(line);
      std::string address, perms, offset, dev, inode;
      header >> address >> perms >> offset >> dev >> inode;
      std::getline(header >> std::ws, name);
      if (name.empty()) name = "[anonymous]";
      const std::size_t slash = name.rfind('/');
      if (slash != std::string::npos) name = name.substr(slash + 1);
    } else if (line.compare(0, 4, "Rss:") == 0) {
      kb[name] += std::atof(line.c_str() + 4);
    }
  }
  std::vector<std::pair<double, std::string>> sorted;
  for (const auto& [mapping, size] : kb) sorted.emplace_back(size, mapping);
  std::sort(sorted.rbegin(), sorted.rend());
  std::printf("    resident at the end, by mapping:");
  for (int i = 0; i < top && i < static_cast<int>(sorted.size()); ++i) {
    std::printf("%s %s %.1f MB", i ? "," : "", sorted[static_cast<std::size_t>(i)].second.c_str(),
                sorted[static_cast<std::size_t>(i)].first / 1024);
  }
  std::printf("\n");
}

void Stage(const char* what) {
  std::printf("    %-44s VmRSS %7.1f MB, VmHWM %7.1f MB\n", what, StatusKb("VmRSS") / 1024,
              StatusKb("VmHWM") / 1024);
  std::fflush(stdout);
}

// The child's side: the scripted use, then "PEAK_KB <n>" on a line of its own.
int RssScript(std::int32_t length) {
  Stage("before the window");
  TWindow window = OpenWindow(length);
  TmainFrm& frm = *window.Frm;
  Stage("window open");
  SetUniformRandomState(KRunSeed);
  TriggerMs(frm, frm.actNewSimulation);
  Stage("New Simulation");
  ReplayToEnd(frm);
  Stage("replayed to the end at speed 1e6");
  TriggerMs(frm, frm.actDensity);
  Stage("density on");
  for (int i = 0; i < 5; ++i) TriggerMs(frm, frm.actPageBack);
  TriggerMs(frm, frm.actFirstPoint);
  TriggerMs(frm, frm.actLastPoint);
  Stage("density: Page Up x 5, Home, End");
  TriggerMs(frm, frm.actDensity);
  Stage("density off (the trace)");
  TriggerMs(frm, frm.actNewSimulation);
  ReplayToEnd(frm);
  Stage("another New Simulation, replayed to the end");
  const bool ok = Seam(frm).Replay().State() == TReplayState::Complete && !window.Services->Failed &&
                  Seam(frm).Path().size() == static_cast<std::size_t>(length);
  PrintMappings(6);
  // VmHWM, not getrusage's ru_maxrss: Linux carries ru_maxrss over from the forked copy of
  // the parent across exec, so a child of a large parent would report the parent's peak.
  std::printf("PEAK_KB %.0f\n", StatusKb("VmHWM"));
  std::fflush(stdout);
  return ok ? 0 : 1;
}

// The parent's side: runs the script in a child and returns its peak in MB (0 on failure).
double ChildPeakMb(std::int32_t length) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--rss-script=%1").arg(length)});
  if (!child.waitForFinished(KChildGiveUpMs)) {
    std::printf("  the child for %d points did not finish\n", length);
    child.kill();
    child.waitForFinished();
    return 0;
  }
  double peakKb = 0;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    if (line.startsWith("PEAK_KB ")) {
      peakKb = line.mid(8).toDouble();
    } else if (!line.isEmpty()) {
      std::printf("%s\n", line.constData());
    }
  }
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    std::printf("  the script at %d points did not run as intended (exit %d)\n", length,
                child.exitCode());
    return 0;
  }
  return peakKb / 1024;
}

void BenchMemory() {
  std::printf(
      "4. Peak resident memory of a scripted use (window, New Simulation, replay to the end at "
      "speed 1e6, density on, Page Up x 5, Home, End, density off, another New Simulation to "
      "the end), each length in a child process\n");
  std::fflush(stdout);
  struct TCase {
    std::int32_t Length;
    double TargetMb;
  };
  for (const TCase& c : {TCase{KShort, KShortRssTargetMb}, TCase{KLong, KLongRssTargetMb}}) {
    std::printf("  %d points:\n", c.Length);
    std::fflush(stdout);
    const double peakMb = ChildPeakMb(c.Length);
    const bool ran = peakMb > 0;
    std::printf("  %d points: peak %.1f MB (%.2f bytes a step), target <= %.0f MB: %s\n", c.Length,
                peakMb, peakMb * 1024 * 1024 / c.Length, c.TargetMb,
                MetText(ran && peakMb <= c.TargetMb));
    AddRow("peak RSS, scripted use at " + std::to_string(c.Length) + " points", ran ? peakMb : 1e9,
           "MB", c.TargetMb);
  }
  std::printf("\n");
}

void PrintTable() {
  std::printf("Summary\n");
  std::printf("  %-52s %14s %14s  %s\n", "measure", "figure", "target", "");
  for (const TRow& row : GTable) {
    std::printf("  %-52s %14s %14s  %s\n", row.What.c_str(), row.Figure.c_str(), row.Target.c_str(),
                MetText(row.Met));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::int32_t scriptLength = 0;
  int only = 0;  // every part
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rss-script=", 13) == 0) {
      scriptLength = static_cast<std::int32_t>(std::atol(argv[i] + 13));
    } else if (std::strncmp(argv[i], "--part=", 7) == 0) {
      only = std::atoi(argv[i] + 7);
    } else {
      std::fprintf(stderr, "unknown argument %s (--rss-script=N and --part=1..4 are known)\n",
                   argv[i]);
      return 1;
    }
  }
  if (scriptLength > 0) return RssScript(scriptLength);

  const double t0 = WallSeconds();
  void (*const parts[])() = {BenchIntegrator, BenchWindow, BenchMaking, BenchMemory};
  for (int part = 1; part <= 4; ++part) {
    if (only == 0 || only == part) parts[part - 1]();
  }
  PrintTable();
  std::printf("(the whole benchmark took %.0f s)\n", WallSeconds() - t0);
  return 0;
}
