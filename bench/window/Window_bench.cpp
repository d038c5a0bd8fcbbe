// What the user's machine pays for the whole window, in process CPU time (getrusage: user +
// system, every thread of the process, so also the GL rasterizer's threads), measured on the
// real main window and, in the same run, on a window built the former way.
//
// - idle: the window open and shown, its three buttons pulsing, no replay, the event loop
//   running for 5 s of real time. Share of a core = CPU seconds / wall seconds.
// - replay: a new run at speed 10 000 with the trace on, replayed by the window's own 30 ms
//   timer from the first point to the last: 100 ticks, 1 000 000 points. The run's path is
//   integrated before the clocks start (the same work on both sides). The clocks stop one
//   frame interval after the tick that completes the replay, so that its picture is on the
//   screen. Pace = wall time up to the completing tick / (100 x 30 ms).
//
// Ours is TmainFrm: the scene a native OpenGL window embedded beside the widgets. The baseline
// (TFormerWindow below) is the arrangement we had before: the same black window and panel
// with the same three buttons and completion label, over a QOpenGLWidget that fills the
// window and keeps its picture, driven by the same replay model and a 30 ms precise timer.
//
// - replay with the plot: the same replay with the coverage plot shown (C), the other model's
//   curve made before the clocks start, against the same replay with it hidden: the plot's
//   cost to the window.
//
// - the compare view: the same window with K pressed before the run (a short run shown first
//   and compared; the stepped path on the left, the exact billiard on the right, one cursor),
//   idle and replaying, against ours in the single view: what the second half costs.
//
// - the large window: the same replay at scale 2 (QT_SCALE_FACTOR=2: the default window on a
//   dense screen, four times the device pixels) and in a 1920x1080 window at scale 1, each
//   against the default window at scale 1: what a projector's window costs. The scale is the
//   whole process's, so these three replays run in a process of their own each (this program
//   again, with --replay-child=WxH), which reports its own CPU time for the replay alone, from
//   the same point as above; they take their turn in the rounds with the others.
//
// Only one window is alive at a time (two would both pulse). The measures are interleaved,
// round after round: ours idle, baseline idle, ours replay, ours replay with the plot hidden and
// shown, baseline replay. The claims are medians of the ratios of neighbouring pairs.
//
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 2560x1600x24" ./bench_window [--rounds=N]
// (a screen that holds the 1920x1080 window, and the default one at scale 2)
// and on a dense screen with QT_SCALE_FACTOR=2 in the environment.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <QAction>

#include "app/window/WindowServices.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "bench/Rounds.h"
#include "common/TessaryCommon.h"
#include "common/Tick.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"
#include "render/TessaryGL.h"
#include "sim/Coverage.h"
#include "sim/PathIntegrator.h"
#include "sim/Replay.h"

namespace {

// The finest target is a difference of 3 %, and this machine's rounds drift by a fifth: the
// median of 6 pairs is two bad pairs from any figure, that of 12 is not.
constexpr int KDefaultRounds = 12;
constexpr int KIdleMs = 5000;
constexpr int KSettleMs = 500;  // after the window first shows, before any clock starts
constexpr int KReplayTicks = 100;
constexpr std::int32_t KReplaySpeed = 10'000;
constexpr int KTickMs = TickMilliseconds;
constexpr std::uint32_t KRunSeed = 20240607;
constexpr int KGiveUpMs = 60'000;  // a replay that takes longer than this is reported broken

// Targets: against the baseline, and this machine's absolute figures to beat.
constexpr double KReplayRatioTarget = 0.35;
constexpr double KIdleRatioTarget = 0.10;
constexpr double KIdleShareTarget = 0.05;
constexpr double KReplayShareTarget = 0.40;
constexpr double KPaceTarget = 1.1;
// The plot is renewed with the readout, a few times a second: within the noise of a replay's
// CPU time, no worse than without it.
constexpr double KPlotRatioTarget = 1.03;
// Two halves replayed together against one whole: at most 1.3 times the CPU. Idle, the compare
// view draws nothing more than the single view: unchanged within the noise.
constexpr double KCompareRatioTarget = 1.3;
constexpr double KCompareIdleRatioTarget = 1.10;
// A replay at scale 2, or in a 1920x1080 window, at most twice the CPU of the default window's.
constexpr double KLargeWindowRatioTarget = 2.0;

void RunEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// ---------------------------------------------------------------------------------------------
// The baseline: the window as it was built before the scene got a native window of its own.

// The former scene widget, trimmed to what a replay with the trace needs: the outline and the
// points shown, kept in the widget's framebuffer between paints (PartialUpdate) with only the
// new points added, a full redraw when the picture no longer holds. Point size 2, the viewport
// from the window's outer size with a 20 px bottom margin, world [-10, 10] on both axes, all
// as before. The readout it used to draw over the strip above the table is left out: it was
// renewed a few times a second inside a frame that was painted anyway, so leaving it out can
// only make the baseline cheaper, never ours look better.
class TFormerScene : public QOpenGLWidget {
 public:
  explicit TFormerScene(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(GLPixelFormat());
    // The framebuffer must survive between paints: it is the kept picture.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  }

  void SetPath(const TVector2* points, std::int32_t count) {
    FPoints = points;
    FCount = points == nullptr ? 0 : count;
    ++FPathGeneration;
    update();
  }
  void SetShown(std::int32_t first, std::int32_t last) {
    if (first == FFirst && last == FLast) return;
    FFirst = first;
    FLast = last;
    update();
  }
  void SetView(int W, int H) {
    if (W == FViewW && H == FViewH) return;
    FViewW = W;
    FViewH = H;
    update();
  }

 protected:
  void initializeGL() override {
    FKeptValid = false;
    FGLReady = GLContextUsable(context());
  }
  void resizeGL(int, int) override { FKeptValid = false; }

  void paintGL() override {
    if (!FGLReady) {
      glClear(GL_COLOR_BUFFER_BIT);
      return;
    }
    const TCanvas canvas = CurrentCanvas();
    glViewport(canvas.ViewX, canvas.ViewY, canvas.ViewWidth, canvas.ViewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10.0, 10.0, -10.0, 10.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPointSize(2.0f);
    TRun run{std::max(FFirst, 0), std::min(FLast, FCount - 1)};
    if (run.First > run.Last) run = {};
    if (FKeptValid && canvas == FKeptCanvas) {
      if (run == FKeptRun) return;  // a repaint of what the framebuffer already holds
      if (run.First == FKeptRun.First && run.Last > FKeptRun.Last) {
        DrawPoints(FKeptRun.Last + 1, run.Last);
        FKeptRun = run;
        return;
      }
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_LINE_LOOP);
    glVertex2i(-8, -8);
    glVertex2i(8, -8);
    glVertex2i(8, 8);
    glVertex2i(-8, 8);
    glEnd();
    DrawPoints(run.First, run.Last);
    FKeptCanvas = canvas;
    FKeptRun = run;
    FKeptValid = true;
  }

 private:
  struct TRun {
    std::int32_t First = 0;
    std::int32_t Last = -1;
    friend bool operator==(const TRun&, const TRun&) = default;
  };
  struct TCanvas {
    unsigned Framebuffer = 0;
    int DeviceWidth = 0, DeviceHeight = 0;
    int ViewX = 0, ViewY = 0, ViewWidth = 0, ViewHeight = 0;
    std::uint64_t PathGeneration = 0;
    friend bool operator==(const TCanvas&, const TCanvas&) = default;
  };

  TCanvas CurrentCanvas() const {
    const qreal ratio = devicePixelRatioF();
    const auto device = [ratio](int logical) {
      return static_cast<int>(std::lround(static_cast<double>(logical) * ratio));
    };
    TCanvas canvas;
    canvas.Framebuffer = defaultFramebufferObject();
    canvas.DeviceWidth = device(width());
    canvas.DeviceHeight = device(height());
    canvas.ViewY = device(20);
    canvas.ViewWidth = std::max(0, device(FViewW >= 0 ? FViewW : width()));
    canvas.ViewHeight = std::max(0, device(FViewH >= 0 ? FViewH : height()) - canvas.ViewY);
    canvas.PathGeneration = FPathGeneration;
    return canvas;
  }

  void DrawPoints(std::int32_t first, std::int32_t last) const {
    if (first > last) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_DOUBLE, sizeof(TVector2), FPoints);
    glDrawArrays(GL_POINTS, first, last - first + 1);
    glDisableClientState(GL_VERTEX_ARRAY);
  }

  const TVector2* FPoints = nullptr;
  std::int32_t FCount = 0;
  std::int32_t FFirst = 0;
  std::int32_t FLast = -1;
  int FViewW = -1;
  int FViewH = -1;
  std::uint64_t FPathGeneration = 0;
  bool FGLReady = false;
  bool FKeptValid = false;
  TCanvas FKeptCanvas;
  TRun FKeptRun;
};

void MakeBlack(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, Qt::black);
  widget->setPalette(pal);
}

// The former main window: the scene widget fills the client area and the black 68 px panel
// with the three buttons and the completion label lies over its bottom, at the places and in
// the fonts of the main window.
class TFormerWindow : public QWidget {
 public:
  TFormerWindow() {
    setWindowTitle(QStringLiteral("Caromel (former)"));
    MakeBlack(this);
    QFont windowFont(UiFontFamily());
    windowFont.setPixelSize(11);
    setFont(windowFont);

    Scene = new TFormerScene(this);
    Scene->setFocusPolicy(Qt::NoFocus);

    CmdPanel = new QWidget(this);
    MakeBlack(CmdPanel);
    lblSimComplete = new QLabel(QStringLiteral("Simulation complete."), CmdPanel);
    QFont labelFont(UiFontFamily());
    labelFont.setPixelSize(27);
    lblSimComplete->setFont(labelFont);
    QPalette labelPalette = lblSimComplete->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    labelPalette.setColor(QPalette::Window, Qt::black);
    lblSimComplete->setPalette(labelPalette);
    lblSimComplete->setAutoFillBackground(true);
    lblSimComplete->adjustSize();
    lblSimComplete->hide();

    const auto makeButton = [this](const QString& caption, int left, int indent) {
      auto* button = new TGlimmButton2(CmdPanel);
      button->setGeometry(left, 12, 128, 48);
      button->setFont(TGlimmButton2::FontWithCellHeight(QFont(UiFontFamily())));
      button->SetCaption(caption);
      button->SetIndentSize(indent);
      button->setCursor(Qt::PointingHandCursor);
      return button;
    };
    btnShowTrace = makeButton(QStringLiteral("Show Trace"), 152, 0);
    btnShowTrace->SetDown(true);
    makeButton(QStringLiteral("Set Speed..."), 286, 0);
    makeButton(QStringLiteral("New Simulation"), 18, 16);

    GLTimer = new QTimer(this);
    GLTimer->setInterval(KTickMs);
    GLTimer->setTimerType(Qt::PreciseTimer);
    connect(GLTimer, &QTimer::timeout, this, [this] { Tick(); });

    resize(TmainFrm::KClientWidth, TmainFrm::KClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
    FReplay.SetSpeed(static_cast<std::int32_t>(DefaultSpeed));
  }

  // A new run from the program's generator as it stands, replayed from the first point.
  void NewRun(std::int32_t speed) {
    FReplay.SetSpeed(speed);
    FReplay.NewRun(UniformRandomState(), [] { return UniformRandom(); });
    Scene->SetPath(FReplay.Path().Stored(), static_cast<std::int32_t>(FReplay.Path().size()));
    const TShownPoints shown = FReplay.Shown(btnShowTrace->Down());
    Scene->SetShown(shown.First, shown.Last);
    lblSimComplete->hide();
    GLTimer->start();
  }

  const TReplay& Replay() const { return FReplay; }

  TFormerScene* Scene = nullptr;
  QWidget* CmdPanel = nullptr;
  QLabel* lblSimComplete = nullptr;
  TGlimmButton2* btnShowTrace = nullptr;
  QTimer* GLTimer = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    constexpr int labelRightMargin = TmainFrm::KClientWidth - 520 - 251;
    Scene->setGeometry(rect());
    CmdPanel->setGeometry(0, height() - TmainFrm::KPanelHeight, width(), TmainFrm::KPanelHeight);
    lblSimComplete->move(width() - labelRightMargin - lblSimComplete->width(), 16);
    CmdPanel->raise();
    Scene->SetView(frameGeometry().width(), frameGeometry().height());
  }

 private:
  void Tick() {
    const bool completed = FReplay.Tick();
    const TShownPoints shown = FReplay.Shown(btnShowTrace->Down());
    Scene->SetShown(shown.First, shown.Last);
    if (completed) {
      lblSimComplete->show();
      GLTimer->stop();
    }
  }

  TReplay FReplay;
};

// ---------------------------------------------------------------------------------------------
// The two sides behind one face.

// The desktop's own services, but the speed prompt answers at once.
class TBenchServices : public TDesktopServices {
 public:
  bool QuerySpeed(QWidget*, QString& text) override {
    text = QString::number(KReplaySpeed);
    return true;
  }
};

class TSide {
 public:
  virtual ~TSide() = default;
  virtual const char* Name() const = 0;
  virtual void Create() = 0;
  virtual void Destroy() = 0;
  virtual QWidget* Window() const = 0;
  // Sets the speed to KReplaySpeed and starts a new run from the generator's state; returns
  // with the run's path integrated and the frame timer started.
  virtual void StartReplay() = 0;
  virtual QTimer* FrameTimer() const = 0;
  virtual const TReplay& Replay() const = 0;
};

class TOurs : public TSide {
 public:
  const char* Name() const override { return "ours"; }
  void Create() override {
    FWindow = std::make_unique<TmainFrm>(std::make_unique<TBenchServices>());
  }
  void Destroy() override { FWindow.reset(); }
  QWidget* Window() const override { return FWindow.get(); }
  void StartReplay() override {
    // What the user does: Set Speed... (answered 10000), then New Simulation.
    FWindow->actSetSpeed->trigger();
    FWindow->actNewSimulation->trigger();
  }
  QTimer* FrameTimer() const override { return FWindow->GLTimer; }
  const TReplay& Replay() const override { return Seam(*FWindow).Replay(); }
  TmainFrm* Frm() const { return FWindow.get(); }

 private:
  std::unique_ptr<TmainFrm> FWindow;
};

// Ours with the coverage plot shown (C) or hidden through the whole replay. Both hold the new run
// at its first point, the plot's side until the other model's curve has come from its thread,
// and resume it from there: the same 100 ticks as a fresh run, the two sides alike but for the
// plot.
class TOursHeld : public TOurs {
 public:
  explicit TOursHeld(bool plot) : FPlot(plot) {}
  const char* Name() const override { return FPlot ? "ours-plot" : "ours-no-plot"; }
  void StartReplay() override {
    TmainFrm& frm = *Frm();
    if (FPlot) frm.actCoveragePlot->trigger();
    TOurs::StartReplay();
    frm.actPause->trigger();
    if (FPlot && !QTest::qWaitFor([&] { return Seam(frm).OtherCurveReady(); }, KGiveUpMs)) {
      std::fprintf(stderr, "%s: the other model's curve never came\n", Name());
    }
    frm.actFirstPoint->trigger();
    frm.actPause->trigger();
  }

 private:
  bool FPlot;
};

// Ours in the compare view of the models (K), entered before the replay: K shows a pair once
// there is a run, so a short run is shown first (whole, at its end) and compared; idle, the two
// halves stand still, and the replay's new run takes both sides from its first point.
class TOursCompare : public TOurs {
 public:
  const char* Name() const override { return "ours-compare"; }
  void Create() override {
    TOurs::Create();
    TRunRecord shortRun;
    shortRun.Start = {0.5, -3.0};
    shortRun.Velocity = {0.004, 0.002};
    shortRun.Steps = 1000;
    shortRun.Cursor = shortRun.Steps - 1;
    shortRun.Paused = true;
    Frm()->OpenRun(shortRun);
    Frm()->actCompare->trigger();
    if (Seam(*Frm()).CompareMode() != TmainFrm::TCompareMode::Models) {
      std::fprintf(stderr, "%s: the compare view did not show\n", Name());
    }
    // The short run's length would be every later run's: the replay is of the usual length.
    Frm()->SetRunLength(PathLength);
  }
};

class TBaseline : public TSide {
 public:
  const char* Name() const override { return "baseline"; }
  void Create() override { FWindow = std::make_unique<TFormerWindow>(); }
  void Destroy() override { FWindow.reset(); }
  QWidget* Window() const override { return FWindow.get(); }
  void StartReplay() override { FWindow->NewRun(KReplaySpeed); }
  QTimer* FrameTimer() const override { return FWindow->GLTimer; }
  const TReplay& Replay() const override { return FWindow->Replay(); }

 private:
  std::unique_ptr<TFormerWindow> FWindow;
};

TOurs GOurs;
TOursHeld GOursNoPlot(false);
TOursHeld GOursPlot(true);
TOursCompare GOursCompare;
TBaseline GBaseline;

// ---------------------------------------------------------------------------------------------
// The measures.

struct TSample {
  double Cpu = 0;   // s
  double Wall = 0;  // s
  double Pace = 0;  // replay only: wall up to the completing tick / nominal
  int Ticks = 0;
  bool Ok = true;
};

struct TSeries {
  std::vector<double> Cpu, Wall, Share, Pace;
  void Add(const TSample& s) {
    Cpu.push_back(s.Cpu);
    Wall.push_back(s.Wall);
    Share.push_back(s.Cpu / s.Wall);
    if (s.Pace > 0) Pace.push_back(s.Pace);
  }
};

TSeries GIdle[2];    // [0] ours, [1] baseline
TSeries GReplay[2];  // [0] ours, [1] baseline
TSeries GReplayPlot[2];  // ours with the coverage plot [0] hidden, [1] shown
TSeries GCompare[2];     // ours in the compare view, [0] idle, [1] replay

void ShowAndSettle(TSide& side) {
  side.Create();
  side.Window()->show();
  if (!QTest::qWaitForWindowExposed(side.Window())) {
    std::fprintf(stderr, "%s: window not exposed\n", side.Name());
  }
  RunEventLoopFor(KSettleMs);
}

void CloseAndSettle(TSide& side) {
  side.Destroy();
  RunEventLoopFor(100);
}

TSample MeasureIdle(TSide& side) {
  TSample sample;
  const double cpu0 = CpuSeconds();
  const double wall0 = WallSeconds();
  RunEventLoopFor(KIdleMs);
  sample.Cpu = CpuSeconds() - cpu0;
  sample.Wall = WallSeconds() - wall0;
  if (side.FrameTimer()->isActive()) {
    std::fprintf(stderr, "%s: the frame timer ran while idle\n", side.Name());
    sample.Ok = false;
  }
  return sample;
}

TSample MeasureReplay(TSide& side) {
  SetUniformRandomState(KRunSeed);  // the same path on both sides
  side.StartReplay();               // the path is integrated here, before the clocks start
  TSample sample;
  QEventLoop loop;
  double completedAt = 0;
  // Connected after the window's own handler, so it sees the tick's outcome.
  const QMetaObject::Connection counting =
      QObject::connect(side.FrameTimer(), &QTimer::timeout, &loop, [&] {
        ++sample.Ticks;
        if (side.Replay().State() == TReplayState::Complete && completedAt == 0) {
          completedAt = WallSeconds();
          QTimer::singleShot(KTickMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        }
      });
  QTimer::singleShot(KGiveUpMs, &loop, &QEventLoop::quit);
  const double cpu0 = CpuSeconds();
  const double wall0 = WallSeconds();
  loop.exec();
  sample.Cpu = CpuSeconds() - cpu0;
  sample.Wall = WallSeconds() - wall0;
  QObject::disconnect(counting);
  if (completedAt == 0 || sample.Ticks != KReplayTicks) {
    std::fprintf(stderr, "%s: replay gave %d ticks, %s\n", side.Name(), sample.Ticks,
                 completedAt == 0 ? "never completed" : "completed");
    sample.Ok = false;
  } else {
    sample.Pace = (completedAt - wall0) / (KReplayTicks * KTickMs / 1000.0);
  }
  return sample;
}

// One measure as one benchmark run: the window is made and shown before the clocks start and
// closed after they stop. The reported time is the CPU time measured; wall time, the share of
// a core and the pace are counters.
// The replays of the large window: each in a process of its own, at a scale and window size.
struct TLargeCase {
  const char* Name;
  const char* ScaleFactor;  // QT_SCALE_FACTOR of the child process
  QSize Size;               // the window's client size in logical pixels; empty: the default
};
constexpr int KLargeCases = 3;
const TLargeCase GLargeCases[KLargeCases] = {
    {"default", "1", QSize()},
    {"scale-2", "2", QSize()},
    {"1920x1080", "1", QSize(1920, 1080)},
};
TSeries GLarge[KLargeCases];
std::string GLargeShown[KLargeCases];  // what the child reported of its window

constexpr const char* KReplayChildArgument = "--replay-child=";

// In the child: the one replay of ours in a window of the given client size (WxH, 0x0 for the
// default), reported on stdout as one line the parent reads. Returns the exit code.
int RunReplayChild(const char* size) {
  int width = 0, height = 0;
  if (std::sscanf(size, "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "bad window size %s\n", size);
    return 2;
  }
  GOurs.Create();
  TmainFrm& frm = *GOurs.Frm();
  frm.show();
  if (!QTest::qWaitForWindowExposed(&frm)) std::fputs("window not exposed\n", stderr);
  if (width > 0 && height > 0) frm.resize(width, height);
  RunEventLoopFor(KSettleMs);
  const TSample sample = MeasureReplay(GOurs);
  const QSize device = frm.size() * frm.devicePixelRatioF();
  std::printf(
      "replay-child cpu=%.6f wall=%.6f pace=%.6f ticks=%d ok=%d window=%dx%d device=%dx%d\n",
      sample.Cpu, sample.Wall, sample.Pace, sample.Ticks, sample.Ok ? 1 : 0, frm.width(),
      frm.height(), device.width(), device.height());
  std::fflush(stdout);
  CloseAndSettle(GOurs);
  return 0;
}

// In the parent: runs one child for the case and reads its report.
TSample MeasureLargeCase(int index) {
  const TLargeCase& c = GLargeCases[index];
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.ScaleFactor));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString size = QStringLiteral("%1x%2").arg(c.Size.width()).arg(c.Size.height());
  child.start(QCoreApplication::applicationFilePath(),
              {QString::fromLatin1(KReplayChildArgument) + size});
  TSample sample;
  sample.Ok = false;
  if (!child.waitForFinished(3 * KGiveUpMs)) {
    child.kill();
    child.waitForFinished();
    std::fprintf(stderr, "%s: the child process did not finish\n", c.Name);
    return sample;
  }
  const QByteArray out = child.readAllStandardOutput();
  const qsizetype at = out.indexOf("replay-child ");
  int ok = 0;
  char window[32] = {}, device[32] = {};
  if (at < 0 || std::sscanf(out.constData() + at,
                            "replay-child cpu=%lf wall=%lf pace=%lf ticks=%d ok=%d window=%31s "
                            "device=%31s",
                            &sample.Cpu, &sample.Wall, &sample.Pace, &sample.Ticks, &ok, window,
                            device) != 7) {
    std::fprintf(stderr, "%s: no report from the child process\n", c.Name);
    return sample;
  }
  sample.Ok = ok == 1;
  GLargeShown[index] = std::string(window) + " logical, " + device + " device pixels";
  return sample;
}

void RunLargeMeasure(benchmark::State& state, int index) {
  for (auto _ : state) {
    const TSample sample = MeasureLargeCase(index);
    state.SetIterationTime(sample.Cpu);
    if (!sample.Ok) state.SkipWithError("the measure did not run as intended");
    GLarge[index].Add(sample);
    state.counters["wall_s"] = sample.Wall;
    state.counters["core_pct"] = sample.Wall > 0 ? 100.0 * sample.Cpu / sample.Wall : 0;
    state.counters["ticks"] = sample.Ticks;
    state.counters["pace"] = sample.Pace;
  }
}

void RunMeasure(benchmark::State& state, TSide& side, bool replay) {
  const int index = &side == &GBaseline ? 1 : 0;
  TSeries& series = &side == &GOursNoPlot    ? GReplayPlot[0]
                    : &side == &GOursPlot    ? GReplayPlot[1]
                    : &side == &GOursCompare ? GCompare[replay ? 1 : 0]
                                             : (replay ? GReplay : GIdle)[index];
  for (auto _ : state) {
    state.PauseTiming();
    ShowAndSettle(side);
    state.ResumeTiming();
    const TSample sample = replay ? MeasureReplay(side) : MeasureIdle(side);
    state.PauseTiming();
    CloseAndSettle(side);
    state.ResumeTiming();
    state.SetIterationTime(sample.Cpu);
    if (!sample.Ok) state.SkipWithError("the measure did not run as intended");
    series.Add(sample);
    state.counters["wall_s"] = sample.Wall;
    state.counters["core_pct"] = 100.0 * sample.Cpu / sample.Wall;
    if (replay) {
      state.counters["ticks"] = sample.Ticks;
      state.counters["pace"] = sample.Pace;
    }
  }
}

void Register(int rounds) {
  for (int round = 1; round <= rounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    const auto add = [&](const std::string& name, TSide& side, bool replay) {
      benchmark::RegisterBenchmark(
          (name + suffix).c_str(),
          [&side, replay](benchmark::State& state) { RunMeasure(state, side, replay); })
          ->UseManualTime()
          ->MeasureProcessCPUTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    };
    add("idle/ours", GOurs, false);
    add("idle/ours-compare", GOursCompare, false);
    add("idle/baseline", GBaseline, false);
    add("replay/ours", GOurs, true);
    add("replay/ours-compare", GOursCompare, true);
    add("replay/ours-no-plot", GOursNoPlot, true);
    add("replay/ours-plot", GOursPlot, true);
    add("replay/baseline", GBaseline, true);
    for (int i = 0; i < KLargeCases; ++i) {
      benchmark::RegisterBenchmark(
          ("large/" + std::string(GLargeCases[i].Name) + suffix).c_str(),
          [i](benchmark::State& state) { RunLargeMeasure(state, i); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

// The display the measures run on, for the header line.
void PrintSetup(int rounds) {
  GOurs.Create();
  TmainFrm& frm = *GOurs.Frm();
  frm.show();
  if (!QTest::qWaitForWindowExposed(&frm)) std::fputs("window not exposed\n", stderr);
  RunEventLoopFor(200);
  std::string renderer = "unknown";
  if (frm.Scene->Window().context() != nullptr) {
    frm.Scene->Window().makeCurrent();
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
      renderer = name;
    }
    frm.Scene->Window().doneCurrent();
  }
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  std::printf(
      "Window benchmark on %s, device pixel ratio %.2f (QT_SCALE_FACTOR=%s), screen %dx%d "
      "logical, window %dx%d logical, GL renderer %s; %d rounds of idle %d ms and a replay of "
      "%d ticks at speed %d, trace on\n",
      QGuiApplication::platformName().toLocal8Bit().constData(), frm.devicePixelRatioF(),
      std::getenv("QT_SCALE_FACTOR") ? std::getenv("QT_SCALE_FACTOR") : "unset", screen.width(),
      screen.height(), frm.width(), frm.height(), renderer.c_str(), rounds, KIdleMs, KReplayTicks,
      KReplaySpeed);
  std::fflush(stdout);
  CloseAndSettle(GOurs);
}

void PrintList(const char* what, const std::vector<double>& values, double scale, int decimals,
               const char* unit) {
  std::printf("  %-28s", what);
  for (double v : values) std::printf(" %8.*f", decimals, v * scale);
  std::printf("   median %.*f%s\n", decimals, Median(values) * scale, unit);
}

const char* MetText(bool met) {
  return met ? "met" : "NOT met";
}

// CPU seconds the table's coverage takes to follow one tick of KReplaySpeed new points, over
// the benchmark's own path: the replay model does this inside every tick measured above.
double CoverageSecondsPerTick() {
  std::vector<TVector2> path;
  TVector2 velocity;
  SetUniformRandomState(KRunSeed);
  IntegratePath(path, velocity, [] { return UniformRandom(); });
  constexpr int KRepeats = 20;
  TCoverage coverage;
  std::int64_t sink = 0;
  const double start = CpuSeconds();
  for (int r = 0; r < KRepeats; ++r) {
    coverage.Reset(path.data(), PathLength);
    for (std::int32_t last = 0; last < PathLength; last += KReplaySpeed) {
      sink += coverage.CellsVisited(last);
    }
  }
  const double seconds = CpuSeconds() - start;
  benchmark::DoNotOptimize(sink);
  return seconds / (KRepeats * (PathLength / KReplaySpeed));
}

// The large window's replays against the default window's; nothing when they did not run.
void PrintLargeSummary() {
  if (GLarge[0].Cpu.empty()) return;
  for (int i = 1; i < KLargeCases; ++i) {
    if (GLarge[i].Cpu.size() != GLarge[0].Cpu.size()) {
      std::printf("\nThe large window: not every replay ran: NOT met\n");
      return;
    }
  }
  std::printf("\nThe large window, each replay in a process of its own, the same run:\n");
  for (int i = 0; i < KLargeCases; ++i) {
    std::printf("  %s (QT_SCALE_FACTOR=%s): %s\n", GLargeCases[i].Name,
                GLargeCases[i].ScaleFactor, GLargeShown[i].c_str());
  }
  for (int i = 0; i < KLargeCases; ++i) {
    const std::string name = std::string("replay ") + GLargeCases[i].Name;
    PrintList((name + " CPU").c_str(), GLarge[i].Cpu, 1e3, 0, " ms");
    PrintList((name + " % of a core").c_str(), GLarge[i].Share, 100, 1, " %");
    if (!GLarge[i].Pace.empty()) PrintList((name + " pace").c_str(), GLarge[i].Pace, 1, 3, " x");
  }
  ReportRatio("Replay CPU at speed 10000, scale 2 / default window", GLarge[1].Cpu,
              GLarge[0].Cpu, KLargeWindowRatioTarget);
  ReportRatio("Replay CPU at speed 10000, 1920x1080 / default window", GLarge[2].Cpu,
              GLarge[0].Cpu, KLargeWindowRatioTarget);
}

void PrintSummary() {
  PrintLargeSummary();
  if (GIdle[0].Cpu.empty() || GIdle[1].Cpu.empty() || GReplay[0].Cpu.empty() ||
      GReplay[1].Cpu.empty()) {
    std::printf("\nNot every measure ran: no summary\n");
    return;
  }
  const double nominal = KReplayTicks * KTickMs / 1000.0;
  std::printf("\nEvery measurement, in the order of the rounds:\n");
  PrintList("idle ours CPU", GIdle[0].Cpu, 1e3, 0, " ms");
  PrintList("idle baseline CPU", GIdle[1].Cpu, 1e3, 0, " ms");
  PrintList("idle ours % of a core", GIdle[0].Share, 100, 1, " %");
  PrintList("idle baseline % of a core", GIdle[1].Share, 100, 1, " %");
  PrintList("replay ours CPU", GReplay[0].Cpu, 1e3, 0, " ms");
  PrintList("replay baseline CPU", GReplay[1].Cpu, 1e3, 0, " ms");
  PrintList("replay ours wall", GReplay[0].Wall, 1e3, 0, " ms");
  PrintList("replay baseline wall", GReplay[1].Wall, 1e3, 0, " ms");
  PrintList("replay ours % of a core", GReplay[0].Share, 100, 1, " %");
  PrintList("replay baseline % of a core", GReplay[1].Share, 100, 1, " %");
  if (!GReplay[0].Pace.empty()) PrintList("replay ours pace", GReplay[0].Pace, 1, 3, " x nominal");
  if (!GReplay[1].Pace.empty()) {
    PrintList("replay baseline pace", GReplay[1].Pace, 1, 3, " x nominal");
  }

  std::printf("\nAgainst the baseline, in the same run:\n");
  ReportRatio("Idle CPU, ours / baseline", GIdle[0].Cpu, GIdle[1].Cpu, KIdleRatioTarget);
  ReportRatio("Replay CPU at speed 10000, ours / baseline", GReplay[0].Cpu, GReplay[1].Cpu,
              KReplayRatioTarget);

  if (!GReplayPlot[1].Cpu.empty() && GReplayPlot[0].Cpu.size() == GReplayPlot[1].Cpu.size()) {
    std::printf("\nThe coverage plot shown against hidden, the same run:\n");
    PrintList("replay ours, plot hidden CPU", GReplayPlot[0].Cpu, 1e3, 0, " ms");
    PrintList("replay ours, plot shown CPU", GReplayPlot[1].Cpu, 1e3, 0, " ms");
    ReportRatio("Replay CPU at speed 10000, plot shown / hidden", GReplayPlot[1].Cpu,
                GReplayPlot[0].Cpu, KPlotRatioTarget);
  }

  if (GCompare[0].Cpu.size() == GIdle[0].Cpu.size() &&
      GCompare[1].Cpu.size() == GReplay[0].Cpu.size()) {
    std::printf("\nThe compare view (K) against the single view, the same run:\n");
    PrintList("idle compare CPU", GCompare[0].Cpu, 1e3, 0, " ms");
    PrintList("replay compare CPU", GCompare[1].Cpu, 1e3, 0, " ms");
    PrintList("replay compare % of a core", GCompare[1].Share, 100, 1, " %");
    if (!GCompare[1].Pace.empty()) {
      PrintList("replay compare pace", GCompare[1].Pace, 1, 3, " x nominal");
    }
    ReportRatio("Idle CPU, compare / single", GCompare[0].Cpu, GIdle[0].Cpu,
                KCompareIdleRatioTarget);
    ReportRatio("Replay CPU at speed 10000, compare / single", GCompare[1].Cpu, GReplay[0].Cpu,
                KCompareRatioTarget);
  }

  const double coverageTick = CoverageSecondsPerTick();
  const double oursTick = Median(GReplay[0].Cpu) / KReplayTicks;
  std::printf(
      "\nCoverage of the table, updated from each tick's %d new points: %.1f us CPU a tick, "
      "%.2f %% of a tick's CPU (%.2f ms); <= 5 %%: %s\n",
      KReplaySpeed, coverageTick * 1e6, 100 * coverageTick / oursTick, oursTick * 1e3,
      MetText(coverageTick <= 0.05 * oursTick));

  const double idleOurs = Median(GIdle[0].Share);
  const double idleBase = Median(GIdle[1].Share);
  const double replayOurs = Median(GReplay[0].Share);
  const double replayBase = Median(GReplay[1].Share);
  std::printf("\nShares of a core (median), and the figures to beat:\n");
  std::printf("  idle:   ours %5.1f %%, baseline %5.1f %%; ours <= %.0f %%: %s\n", idleOurs * 100,
              idleBase * 100, KIdleShareTarget * 100, MetText(idleOurs <= KIdleShareTarget));
  std::printf("  replay: ours %5.1f %%, baseline %5.1f %%; ours <= %.0f %%: %s\n", replayOurs * 100,
              replayBase * 100, KReplayShareTarget * 100,
              MetText(replayOurs <= KReplayShareTarget));
  if (GReplay[0].Pace.empty() || GReplay[1].Pace.empty()) {
    std::printf("  pace:   not every replay completed: NOT met\n");
    return;
  }
  const double paceOurs = Median(GReplay[0].Pace);
  const double paceBase = Median(GReplay[1].Pace);
  std::printf(
      "  pace:   ours %.3f x, baseline %.3f x nominal %.1f s (%.2f s and %.2f s); ours <= %.1f "
      "x: %s\n",
      paceOurs, paceBase, nominal, paceOurs * nominal, paceBase * nominal, KPaceTarget,
      MetText(paceOurs <= KPaceTarget));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::size_t childLength = std::strlen(KReplayChildArgument);
  if (argc == 2 && std::strncmp(argv[1], KReplayChildArgument, childLength) == 0) {
    return RunReplayChild(argv[1] + childLength);
  }
  benchmark::Initialize(&argc, argv);
  const std::optional<int> asked = RoundsFromArguments(argc, argv, KDefaultRounds);
  if (!asked) return 1;
  const int rounds = *asked;
  PrintSetup(rounds);
  Register(rounds);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
