// What a frame of the drag preview costs on the real main window, against an ordinary replay
// frame, measured in the same run.
//
// - preview: a mouse move during a drag (the left button held since a press on the table): the
//   window aims, lays the preview (the exact billiard's first wall hits and the arrow) over the
//   scene's picture and shows the aim's readout; the scene is painted and presented at once,
//   glFinish waits until the GL work is done, and the widgets' repaints (the readout) are
//   processed before the clocks stop. The pointer goes round the start, so every frame's preview
//   differs from the last.
// - replay: a tick of the window's replay at speed 100 with the trace on (100 new points), no
//   drag, painted and presented the same way.
//
// A run is made at speed 100 and played from its start before the clocks start. Rounds
// alternate: a block of preview frames (the press and the Esc that ends the drag unmeasured),
// then a block of replay frames. Each block's figure is its median frame; the claim is the
// median of the ratios of each round's pair, in process CPU time (every thread, the GL
// rasterizer's included), with wall time beside it. Target: a preview frame costs at most
// twice a replay frame.
//
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_aim [--rounds=N]
// and on a dense screen with QT_SCALE_FACTOR=2 in the environment.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "app/window/Aiming.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "bench/Rounds.h"
#include "common/TessaryCommon.h"
#include "render/SceneView.h"
#include "sim/Replay.h"

namespace {

constexpr int KDefaultRounds = 12;
// One frame of a 60 Hz display: a preview that takes longer lags the pointer.
constexpr double KDisplayFrameMs = 1000.0 / 60.0;
constexpr int KFramesPerBlock = 30;
constexpr std::int32_t KReplaySpeed = 100;
constexpr std::uint32_t KRunSeed = 20240607;
constexpr double KRatioTarget = 2.0;
// The pointer's circle around the start (logical pixels) and its step a frame.
constexpr double KDragRadius = 150;
constexpr double KDragStep = 0.05;  // radians

void RunEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

struct TFrameTimes {
  std::vector<double> Cpu, Wall;  // s, one a frame
};

class TBench {
 public:
  TBench() {
    FFrm = std::make_unique<TmainFrm>();
    FFrm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven here
    FFrm->show();
    if (!QTest::qWaitForWindowExposed(FFrm.get())) std::fputs("window not exposed\n", stderr);
    RunEventLoopFor(300);
    SetUniformRandomState(KRunSeed);
    FFrm->actNewSimulation->trigger();
    FFrm->SetSpeed(KReplaySpeed);
    Seam(*FFrm).WaitUntilMade();
    Tick();
    // The press: the table's centre, a little off it.
    const QRect scene = FFrm->SceneBox->geometry();
    FCentre = QPointF(scene.center()) + QPointF(7.3, -4.6);
  }

  TmainFrm& Frm() { return *FFrm; }

  // One block of preview frames: a press, the frames, Esc.
  TFrameTimes Preview(int frames) {
    Mouse(QEvent::MouseButtonPress, FCentre, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Around(), Qt::NoButton, Qt::LeftButton);
    Present();
    TFrameTimes times;
    for (int i = 0; i < frames; ++i) {
      const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
      Mouse(QEvent::MouseMove, Around(), Qt::NoButton, Qt::LeftButton);
      Present();
      times.Cpu.push_back(CpuSeconds() - cpu0);
      times.Wall.push_back(WallSeconds() - wall0);
    }
    if (FFrm->Scene->Marks().Pixels.empty()) std::fputs("no preview was shown\n", stderr);
    QTest::keyClick(FFrm.get(), Qt::Key_Escape);
    Mouse(QEvent::MouseButtonRelease, FCentre, Qt::LeftButton, Qt::NoButton);
    Present();
    return times;
  }

  // One block of replay frames: ticks at speed 100.
  TFrameTimes Replay(int frames) {
    TFrameTimes times;
    for (int i = 0; i < frames; ++i) {
      const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
      Tick();
      times.Cpu.push_back(CpuSeconds() - cpu0);
      times.Wall.push_back(WallSeconds() - wall0);
    }
    if (Seam(*FFrm).Replay().State() != TReplayState::Running)
      std::fputs("the replay was not running\n", stderr);
    return times;
  }

 private:
  void Tick() {
    FFrm->GLTimerTimer(FFrm->GLTimer);
    Present();
  }
  // The scene painted and presented now, the GL work done, the widgets' repaints made.
  void Present() {
    FFrm->Scene->RenderNow();
    FFrm->Scene->Window().makeCurrent();
    glFinish();
    QApplication::processEvents();
  }
  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, FFrm->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(FFrm.get(), &event);
  }
  QPointF Around() {
    FAngle += KDragStep;
    return FCentre + QPointF(std::cos(FAngle), std::sin(FAngle)) * KDragRadius;
  }

  std::unique_ptr<TmainFrm> FFrm;
  QPointF FCentre;
  double FAngle = 0;
};

std::unique_ptr<TBench> GBench;
// Each block's median frame, in the order of the rounds.
std::vector<double> GPreviewCpu, GReplayCpu, GPreviewWall, GReplayWall;

void RunBlock(benchmark::State& state, bool preview) {
  for (auto _ : state) {
    const TFrameTimes times =
        preview ? GBench->Preview(KFramesPerBlock) : GBench->Replay(KFramesPerBlock);
    const double cpu = Median(times.Cpu), wall = Median(times.Wall);
    state.SetIterationTime(cpu);
    state.counters["wall_ms"] = wall * 1e3;
    (preview ? GPreviewCpu : GReplayCpu).push_back(cpu);
    (preview ? GPreviewWall : GReplayWall).push_back(wall);
  }
}

void Register(int rounds) {
  for (int round = 1; round <= rounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    for (const bool preview : {true, false}) {
      benchmark::RegisterBenchmark(
          ((preview ? "preview" : "replay") + suffix).c_str(),
          [preview](benchmark::State& state) { RunBlock(state, preview); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void PrintSetup(int rounds) {
  TmainFrm& frm = GBench->Frm();
  std::string renderer = "unknown";
  if (frm.Scene->Window().context() != nullptr) {
    frm.Scene->Window().makeCurrent();
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
      renderer = name;
    }
  }
  std::printf(
      "Aiming benchmark on %s, device pixel ratio %.2f (QT_SCALE_FACTOR=%s), window %dx%d "
      "logical, GL renderer %s; %d rounds of %d preview frames (%d wall hits) and %d replay "
      "frames at speed %d\n",
      QGuiApplication::platformName().toLocal8Bit().constData(), frm.devicePixelRatioF(),
      std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "unset", frm.width(),
      frm.height(), renderer.c_str(), rounds, KFramesPerBlock, Aiming::PreviewWallHits,
      KFramesPerBlock, KReplaySpeed);
  std::fflush(stdout);
}

void PrintList(const char* what, const std::vector<double>& values) {
  std::printf("  %-22s", what);
  for (const double v : values) std::printf(" %6.3f", v * 1e3);
  std::printf("   median %.3f ms\n", Median(values) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const std::optional<int> asked = RoundsFromArguments(argc, argv, KDefaultRounds);
  if (!asked) return 1;
  const int rounds = *asked;
  GBench = std::make_unique<TBench>();
  PrintSetup(rounds);
  Register(rounds);
  benchmark::RunSpecifiedBenchmarks();
  if (GPreviewCpu.empty() || GPreviewCpu.size() != GReplayCpu.size()) {
    std::printf("\nNot every block ran: no summary\n");
  } else {
    std::printf("\nEach block's median frame, in the order of the rounds (ms):\n");
    PrintList("preview CPU", GPreviewCpu);
    PrintList("replay CPU", GReplayCpu);
    PrintList("preview wall", GPreviewWall);
    PrintList("replay wall", GReplayWall);
    std::printf("\nA preview frame against a replay frame at speed %d, the same run:\n",
                KReplaySpeed);
    std::printf("  CPU: preview median %.3f ms, replay median %.3f ms\n",
                Median(GPreviewCpu) * 1e3, Median(GReplayCpu) * 1e3);
    ReportRatio("Preview frame CPU / replay frame CPU", GPreviewCpu, GReplayCpu, KRatioTarget);
    // The claim is the CPU ratio: under a software renderer the frame's drawing runs on the
    // process's own threads, so its CPU time holds all of its work. The wall time says whether
    // the preview keeps up with the pointer: a frame of a 60 Hz display.
    std::printf("  wall: preview median %.3f ms, replay median %.3f ms, median pairwise ratio "
                "%.3f (for information)\n",
                Median(GPreviewWall) * 1e3, Median(GReplayWall) * 1e3,
                MedianPairwiseRatio(GPreviewWall, GReplayWall));
    std::printf("Preview frame wall against a 60 Hz display's frame: %.3f ms of %.1f ms: %s\n",
                Median(GPreviewWall) * 1e3, KDisplayFrameMs,
                Median(GPreviewWall) * 1e3 <= KDisplayFrameMs ? "met" : "NOT met");
  }
  GBench.reset();
  benchmark::Shutdown();
  return 0;
}
