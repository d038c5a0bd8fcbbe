// What the live readout costs a frame: the real main window late in a run with the trace on,
// each frame ticked, painted and put on the window, with the readout shown and hidden.
// Prints the ratio of the medians; 1.0 means it costs nothing measurable.
//
// Run under a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_readout

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/mainWin.h"
#include "bench/MedianReporter.h"
#include "controls/GlimmButton2.h"

namespace {

// The window with a speed dialog that answers by itself.
class TBenchFrm : public TmainFrm {
 public:
  void SetSpeedTo(int speed) {
    FAnswer = QString::number(speed);
    btnSetSpeedClick(btnSetSpeed);
  }

 protected:
  bool QuerySpeed(QString& text) override {
    text = FAnswer;
    return true;
  }

 private:
  QString FAnswer;
};

std::unique_ptr<TBenchFrm> GWindow;

void MakeWindow() {
  GWindow = std::make_unique<TBenchFrm>();
  GWindow->GLTimer->setInterval(24 * 3600 * 1000);  // frames are driven by the benchmark
  GWindow->show();
  if (!QTest::qWaitForWindowExposed(GWindow.get())) std::fputs("window not exposed\n", stderr);
  GWindow->btnRunClick(GWindow->btnRun);
  GWindow->SetSpeedTo(980'000);  // late in the run, with the trace on
  GWindow->GLTimerTimer(nullptr);
  QApplication::processEvents();
  GWindow->SetSpeedTo(1);  // every frame reveals a point and changes the readout
}

void RunFrames(benchmark::State& state, bool readout) {
  GWindow->lblReadout->setVisible(readout);
  QApplication::processEvents();
  for (auto _ : state) {
    GWindow->GLTimerTimer(nullptr);
    QApplication::processEvents();  // paints the scene and the readout, puts them on screen
  }
}

void BM_WindowFrameWithReadout(benchmark::State& state) {
  RunFrames(state, true);
}
void BM_WindowFrameWithoutReadout(benchmark::State& state) {
  RunFrames(state, false);
}

// Interleaved, so that both see the same drift of the display server.
void RegisterInterleaved() {
  for (int i = 0; i < 4; ++i) {
    benchmark::RegisterBenchmark("BM_WindowFrameWithReadout", BM_WindowFrameWithReadout)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(300)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("BM_WindowFrameWithoutReadout", BM_WindowFrameWithoutReadout)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(300)
        ->Repetitions(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  MakeWindow();
  RegisterInterleaved();
  const int rc = RunWithMedianRatios(
      argc, argv, {{"BM_WindowFrameWithReadout", "BM_WindowFrameWithoutReadout", 1.05}});
  GWindow.reset();
  return rc;
}
