// The scene late in a run with the trace on, where the plain frame is at its slowest: about a
// million points drawn one glVertex2d call at a time, every 30 ms. Measured both ways in the
// same program: our kept picture (SceneView's default) and the plain full redraw.
//
// 1. BM_FrameLateTrace / BM_FrameLateTraceImmediate: successive frames from position 990 000
//    at speed 100, window 784 x 564, each frame painted and read back from the framebuffer
//    (so the GL work is really done) before the clock stops. Prints the ratio of the medians.
//    BM_FrameLateTraceReadout is ours with the readout drawn over the strip above the table
//    and renewed every eighth frame, as the main window does; its ratio to ours is its cost.
// 2. The replay's pace: 100 ticks of a real 30 ms precise timer from position 990 000, wall
//    time against the nominal 3.0 s, both ways.
//
// Run under a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_scene

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "common/TessaryCommon.h"
#include "render/SceneView.h"
#include "sim/PathIntegrator.h"
#include "sim/PlaybackCursor.h"

namespace {

using TDrawMode = TSceneView::TDrawMode;
using Clock = std::chrono::steady_clock;

constexpr int WindowW = 784;
constexpr int WindowH = 564;
constexpr std::int64_t LatePos = 990'000;
constexpr std::int64_t LateEnd = 999'000;  // start over before the run would complete
constexpr int Speed = 100;
constexpr int PaceTicks = 100;
constexpr int TickMs = 30;

std::vector<TVector2> GPath;
std::map<TDrawMode, std::vector<double>> GFrameSeconds;
std::vector<double> GReadoutFrameSeconds;

// One scene window late in a run.
struct TScene {
  explicit TScene(TDrawMode mode) {
    view.SetDrawMode(mode);
    view.SetCursor(&cursor);
    view.SetPath(&GPath);
    view.resize(WindowW, WindowH);
    view.SetView(WindowW, WindowH);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) std::fputs("scene window not exposed\n", stderr);
    cursor.SetSpeed(Speed);
    StartOver();
  }

  // Back to the late position, with the picture there drawn (outside any measurement).
  void StartOver() {
    cursor.SetPos(LatePos);
    view.ShowCurrent(true);
    Present();
  }

  // Paints the frame and reads it back, which waits until the GL work is really done.
  void Present() { benchmark::DoNotOptimize(view.grabFramebuffer().constBits()); }

  TPlaybackCursor cursor;
  TSceneView view;
};

// A readout picture as the main window makes it: grey text on black, new every eighth frame.
QImage ReadoutPicture(int frame) {
  QImage image(QSize(460, 14), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setPen(QColor(140, 140, 140));
  painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("step %1 of 1000000   speed 100   seed 0x00002026").arg(frame));
  return image;
}

constexpr int ReadoutEveryFrames = 8;

void RunLateFrames(benchmark::State& state, TDrawMode mode, bool readout = false) {
  TScene scene(mode);
  std::vector<double>& samples = readout ? GReadoutFrameSeconds : GFrameSeconds[mode];
  samples.clear();
  // Made ahead, so that only what the scene does with them is measured.
  std::vector<QImage> pictures;
  for (int i = 0; readout && i < 16; ++i) pictures.push_back(ReadoutPicture(i));
  int frame = 0;
  for (auto _ : state) {
    if (scene.cursor.Pos() + Speed > LateEnd) scene.StartOver();
    const auto start = Clock::now();
    if (readout && frame++ % ReadoutEveryFrames == 0) {
      scene.view.SetOverlay(pictures[static_cast<std::size_t>(frame) % pictures.size()], {8, 4});
    }
    scene.view.Frame(true);
    scene.Present();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    samples.push_back(seconds);
  }
  state.counters["full_redraws"] = static_cast<double>(scene.view.FullRedrawCount());
}

void BM_FrameLateTrace(benchmark::State& state) {
  RunLateFrames(state, TDrawMode::Kept);
}
void BM_FrameLateTraceImmediate(benchmark::State& state) {
  RunLateFrames(state, TDrawMode::Immediate);
}
void BM_FrameLateTraceReadout(benchmark::State& state) {
  RunLateFrames(state, TDrawMode::Kept, true);
}

BENCHMARK(BM_FrameLateTrace)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLateTraceReadout)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameLateTraceImmediate)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Wall time of PaceTicks ticks of the real animation timer, the last frame on screen.
double PaceSeconds(TDrawMode mode) {
  TScene scene(mode);
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(TickMs);
  QEventLoop loop;
  int ticks = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    scene.view.Frame(true);
    if (++ticks == PaceTicks) {
      timer.stop();
      loop.quit();
    }
  });
  const auto start = Clock::now();
  timer.start();
  loop.exec();
  scene.Present();  // the last tick's picture too
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void PrintFrameRatio() {
  const auto& ours = GFrameSeconds[TDrawMode::Kept];
  const auto& plain = GFrameSeconds[TDrawMode::Immediate];
  if (ours.empty() || plain.empty()) return;
  const double a = Median(ours), b = Median(plain);
  std::printf(
      "\nLate trace frame, median: kept picture %.3f ms, plain redraw %.3f ms, "
      "ratio %.4f, target <= 0.05: %s\n",
      a * 1e3, b * 1e3, a / b, a / b <= 0.05 ? "met" : "NOT met");
  if (GReadoutFrameSeconds.empty()) return;
  const double r = Median(GReadoutFrameSeconds);
  std::printf(
      "Late trace frame with the readout renewed every %d frames, median: %.3f ms, "
      "ratio to without %.3f\n",
      ReadoutEveryFrames, r * 1e3, r / a);
}

void PrintPace() {
  const double nominal = PaceTicks * TickMs / 1000.0;
  std::printf(
      "Replay pace, %d ticks of %d ms from position %lld, trace on, speed %d "
      "(nominal %.1f s):\n",
      PaceTicks, TickMs, static_cast<long long>(LatePos), Speed, nominal);
  for (TDrawMode mode : {TDrawMode::Kept, TDrawMode::Immediate}) {
    const double seconds = PaceSeconds(mode);
    const double ratio = seconds / nominal;
    if (mode == TDrawMode::Kept) {
      std::printf("  kept picture %6.3f s = %.3f x nominal, target <= 1.1: %s\n", seconds, ratio,
                  ratio <= 1.1 ? "met" : "NOT met");
    } else {
      std::printf("  plain redraw %6.3f s = %.3f x nominal\n", seconds, ratio);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  TVector2 velocity;
  SetUniformRandomState(20240607);
  IntegratePath(GPath, velocity, [] { return UniformRandom(); });

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintFrameRatio();
  PrintPace();
  return 0;
}
