// The scene late in a run with the trace on, where a frame drawn from scratch is at its
// slowest: about a million points put into the picture every 30 ms. Measured both ways in the
// same program: our kept picture (the scene's default), which adds a tick's new points and
// uploads the rows they changed, and the plain way, which draws the whole picture from scratch
// and uploads all of it every frame (the scene's immediate mode).
//
// 1. BM_FrameLateTrace / BM_FrameLateTraceImmediate: successive frames from position 990 000
//    at speed 100, scene window 784 x 564. The benchmark advances a playback cursor as the
//    main window's replay does and hands the scene the points to show; each frame is painted
//    and presented at once and glFinish waits until the GL work is really done before the
//    clocks stop. The two are registered in turns (kept, plain, kept, plain, ...), one scene
//    window switching its draw mode; the claim is the median of the ratios of each round's
//    median frame CPU time (process CPU: the rasterizer's threads count). Wall time is shown
//    beside it.
// 2. The replay's pace: 100 ticks of a real 30 ms precise timer from position 990 000, wall
//    time against the nominal 3.0 s, both ways, with the process's share of a core.
// 3. Switching to the density view late in a run: points 0..990 000 shown, the counts stale
//    (the path handed over again, unmeasured), from SetDensity(true) until the picture is
//    presented and glFinish returns; target <= 100 ms wall. Interleaved with the way back, a
//    switch to the trace, which draws all those points into the picture again: the plain way
//    of showing that many points, shown beside it.
// 4. A frame that adds 10 000 points (a tick at speed 10 000) from position 890 000 on, in
//    the density view and in the kept trace, rounds interleaved; information only.
//
// Run under a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_scene

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "common/TessaryCommon.h"
#include "render/SceneView.h"
#include "sim/PathIntegrator.h"
#include "sim/PlaybackCursor.h"

namespace {

using TDrawMode = TSceneView::TDrawMode;

constexpr int WindowW = 784;
constexpr int WindowH = 564;
constexpr std::int64_t LatePos = 990'000;
constexpr std::int64_t LateEnd = 999'000;  // start over before the run would complete
constexpr int Speed = 100;
constexpr int Rounds = 6;
constexpr int KeptFramesPerRound = 60;
constexpr int PlainFramesPerRound = 5;
// Both ways pay the same presentation (the picture's quad drawn and swapped, about 1.5 ms of
// CPU with Mesa's software rasterizer), so the ratio stays above presentation / full frame.
constexpr double FrameRatioTarget = 0.15;
constexpr int PaceTicks = 100;
constexpr int TickMs = 30;
constexpr std::int32_t SwitchLast = 990'000;
constexpr int SwitchRepetitions = 9;
constexpr double SwitchTargetMs = 100;
constexpr std::int64_t BigTickFrom = 890'000;
constexpr int BigTickSpeed = 10'000;
constexpr int BigTicksPerRound = 10;

std::vector<TVector2> GPath;

// One scene window late in a run, with the cursor that the main window's replay would own.
struct TScene {
  TScene() {
    view.SetPath(GPath.data(), static_cast<std::int32_t>(GPath.size()));
    view.Window().resize(WindowW, WindowH);
    view.SetView(WindowW, WindowH);
    view.Window().show();
    if (!QTest::qWaitForWindowExposed(&view.Window()))
      std::fputs("scene window not exposed\n", stderr);
    cursor.SetSpeed(Speed);
  }

  // Back to the late position, with the picture there drawn (outside any measurement).
  void StartOver(std::int64_t pos = LatePos) {
    cursor.SetPos(pos);
    const TAdvanceResult current = cursor.Current(true);
    view.SetShown(current.First, current.Last);
    Present();
  }

  // One tick of the replay: the cursor moves on, the scene is told what to show.
  void Advance() {
    const TAdvanceResult next = cursor.Advance(static_cast<std::int32_t>(GPath.size()) - 1, true);
    view.SetShown(next.First, next.Last);
  }

  // Paints and presents the frame now, and waits until the GL work is really done.
  void Present() {
    view.RenderNow();
    view.Window().makeCurrent();
    glFinish();
    view.Window().doneCurrent();
  }

  TPlaybackCursor cursor;
  TSceneView view;
};

std::unique_ptr<TScene> GScene;

TScene& Scene() {
  if (!GScene) GScene = std::make_unique<TScene>();
  return *GScene;
}

// Per round, the median frame time of each mode.
std::map<TDrawMode, std::vector<double>> GRoundCpu;
std::map<TDrawMode, std::vector<double>> GRoundWall;

void RunLateFrames(benchmark::State& state, TDrawMode mode) {
  TScene& scene = Scene();
  scene.view.SetDrawMode(mode);
  scene.StartOver();
  const std::int64_t fullBefore = scene.view.FullRedrawCount();
  std::vector<double> cpu, wall;
  for (auto _ : state) {
    if (scene.cursor.Pos() + Speed > LateEnd) {
      state.PauseTiming();
      scene.StartOver();
      state.ResumeTiming();
    }
    const double cpu0 = CpuSeconds();
    const double wall0 = WallSeconds();
    scene.Advance();
    scene.Present();
    cpu.push_back(CpuSeconds() - cpu0);
    wall.push_back(WallSeconds() - wall0);
    state.SetIterationTime(cpu.back());
  }
  GRoundCpu[mode].push_back(Median(cpu));
  GRoundWall[mode].push_back(Median(wall));
  state.counters["median_wall_ms"] = Median(wall) * 1e3;
  state.counters["full_redraws"] = static_cast<double>(scene.view.FullRedrawCount() - fullBefore);
}

void BM_FrameLateTrace(benchmark::State& state) {
  RunLateFrames(state, TDrawMode::Kept);
}
void BM_FrameLateTraceImmediate(benchmark::State& state) {
  RunLateFrames(state, TDrawMode::Immediate);
}

void RegisterFrames() {
  for (int round = 0; round < Rounds; ++round) {
    benchmark::RegisterBenchmark("BM_FrameLateTrace", BM_FrameLateTrace)
        ->UseManualTime()
        ->MeasureProcessCPUTime()
        ->Iterations(KeptFramesPerRound)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FrameLateTraceImmediate", BM_FrameLateTraceImmediate)
        ->UseManualTime()
        ->MeasureProcessCPUTime()
        ->Iterations(PlainFramesPerRound)
        ->Unit(benchmark::kMillisecond);
  }
}

void PrintFrameRatio() {
  const auto& kept = GRoundCpu[TDrawMode::Kept];
  const auto& plain = GRoundCpu[TDrawMode::Immediate];
  if (kept.empty() || kept.size() != plain.size()) return;
  std::printf("\nLate trace frame, per round median CPU ms (kept / plain):");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    std::printf(" %.3f/%.1f", kept[i] * 1e3, plain[i] * 1e3);
  }
  std::printf(
      "\n  medians: kept picture %.3f ms CPU (%.3f ms wall), plain redraw %.3f ms CPU "
      "(%.3f ms wall)\n",
      Median(kept) * 1e3, Median(GRoundWall[TDrawMode::Kept]) * 1e3, Median(plain) * 1e3,
      Median(GRoundWall[TDrawMode::Immediate]) * 1e3);
  std::printf("  wall time, kept / plain: median pairwise ratio %.4f (shown, not a claim)\n",
              MedianPairwiseRatio(GRoundWall[TDrawMode::Kept], GRoundWall[TDrawMode::Immediate]));
  ReportRatio("Late trace frame CPU, kept picture / plain redraw", kept, plain, FrameRatioTarget);
}

struct TPace {
  double Wall = 0;
  double Cpu = 0;
};

// PaceTicks ticks of the real animation timer, the last frame on screen.
TPace MeasurePace(TDrawMode mode) {
  TScene& scene = Scene();
  scene.view.SetDrawMode(mode);
  scene.StartOver();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(TickMs);
  QEventLoop loop;
  int ticks = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    scene.Advance();
    if (++ticks == PaceTicks) {
      timer.stop();
      loop.quit();
    }
  });
  const double cpu0 = CpuSeconds();
  const double wall0 = WallSeconds();
  timer.start();
  loop.exec();
  scene.Present();  // the last tick's picture too
  return {WallSeconds() - wall0, CpuSeconds() - cpu0};
}

void PrintPace() {
  const double nominal = PaceTicks * TickMs / 1000.0;
  std::printf(
      "\nReplay pace, %d ticks of %d ms from position %lld, trace on, speed %d "
      "(nominal %.1f s):\n",
      PaceTicks, TickMs, static_cast<long long>(LatePos), Speed, nominal);
  for (TDrawMode mode : {TDrawMode::Kept, TDrawMode::Immediate}) {
    const TPace pace = MeasurePace(mode);
    const double ratio = pace.Wall / nominal;
    const double share = 100.0 * pace.Cpu / pace.Wall;
    if (mode == TDrawMode::Kept) {
      std::printf("  kept picture %6.3f s = %.3f x nominal, %5.1f %% of a core; pace <= 1.1: %s\n",
                  pace.Wall, ratio, share, ratio <= 1.1 ? "met" : "NOT met");
    } else {
      std::printf("  plain redraw %6.3f s = %.3f x nominal, %5.1f %% of a core\n", pace.Wall, ratio,
                  share);
    }
  }
}

struct TTimes {
  std::vector<double> Cpu, Wall;
  void Add(double cpu, double wall) {
    Cpu.push_back(cpu);
    Wall.push_back(wall);
  }
};

// Runs what, then presents the frame; adds its CPU and wall time to times.
template <typename F>
void Timed(TScene& scene, TTimes& times, F what) {
  const double cpu0 = CpuSeconds();
  const double wall0 = WallSeconds();
  what();
  scene.Present();
  times.Add(CpuSeconds() - cpu0, WallSeconds() - wall0);
}

void PrintDensitySwitch() {
  TScene& scene = Scene();
  scene.view.SetDrawMode(TDrawMode::Kept);
  scene.view.SetDensity(false);
  scene.view.SetShown(0, SwitchLast);
  scene.Present();
  TTimes toDensity, toTrace;
  std::int64_t full = 0;
  for (int i = 0; i < SwitchRepetitions; ++i) {
    // The same points handed over again: the density counts no longer hold.
    scene.view.SetPath(GPath.data(), static_cast<std::int32_t>(GPath.size()));
    const std::int64_t before = scene.view.FullRedrawCount();
    Timed(scene, toDensity, [&] { scene.view.SetDensity(true); });
    Timed(scene, toTrace, [&] { scene.view.SetDensity(false); });
    full += scene.view.FullRedrawCount() - before;
  }
  const double wallMs = Median(toDensity.Wall) * 1e3;
  std::printf(
      "\nSwitch to the density view, points 0..%d, %d x %d, %d repetitions (%lld drawn from "
      "scratch, expected %d):\n",
      SwitchLast, WindowW, WindowH, SwitchRepetitions, static_cast<long long>(full),
      2 * SwitchRepetitions);
  std::printf("  to density: median %.1f ms wall, %.1f ms CPU; target <= %.0f ms: %s\n", wallMs,
              Median(toDensity.Cpu) * 1e3, SwitchTargetMs,
              wallMs <= SwitchTargetMs ? "met" : "NOT met");
  std::printf("  back to the trace: median %.1f ms wall, %.1f ms CPU\n", Median(toTrace.Wall) * 1e3,
              Median(toTrace.Cpu) * 1e3);
  std::printf("  density / trace, wall: median pairwise ratio %.2f (shown, not a claim)\n",
              MedianPairwiseRatio(toDensity.Wall, toTrace.Wall));
}

void PrintDensityFrames() {
  TScene& scene = Scene();
  scene.view.SetDrawMode(TDrawMode::Kept);
  scene.cursor.SetSpeed(BigTickSpeed);
  TTimes density, trace;
  std::vector<double> densityRounds, traceRounds;
  for (int round = 0; round < Rounds; ++round) {
    for (const bool on : {true, false}) {
      scene.view.SetDensity(on);
      scene.StartOver(BigTickFrom);
      TTimes frames;
      for (int i = 0; i < BigTicksPerRound; ++i) Timed(scene, frames, [&] { scene.Advance(); });
      (on ? densityRounds : traceRounds).push_back(Median(frames.Cpu));
      TTimes& all = on ? density : trace;
      all.Cpu.insert(all.Cpu.end(), frames.Cpu.begin(), frames.Cpu.end());
      all.Wall.insert(all.Wall.end(), frames.Wall.begin(), frames.Wall.end());
    }
  }
  scene.view.SetDensity(false);
  scene.cursor.SetSpeed(Speed);
  std::printf(
      "\nA frame adding %d points from position %lld, %d rounds of %d frames (information):\n",
      BigTickSpeed, static_cast<long long>(BigTickFrom), Rounds, BigTicksPerRound);
  std::printf("  density view: median %.2f ms CPU, %.2f ms wall\n", Median(density.Cpu) * 1e3,
              Median(density.Wall) * 1e3);
  std::printf("  kept trace:   median %.2f ms CPU, %.2f ms wall\n", Median(trace.Cpu) * 1e3,
              Median(trace.Wall) * 1e3);
  std::printf("  density / trace, CPU: median pairwise ratio of round medians %.2f\n",
              MedianPairwiseRatio(densityRounds, traceRounds));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  TVector2 velocity;
  SetUniformRandomState(20240607);
  IntegratePath(GPath, velocity, [] { return UniformRandom(); });

  RegisterFrames();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintFrameRatio();
  PrintPace();
  PrintDensitySwitch();
  PrintDensityFrames();
  GScene.reset();
  return 0;
}
