// Export Path at 100 million points in the real window against the same file written by the
// writer alone.
//
// Ours: the window's command, from the trigger until the window has heard that the file is
// complete, its event loop running all the while (the file is written on a worker thread
// behind the progress dialog). The baseline, the best straightforward way: WritePathCsvFile
// called directly on the same path, nothing else running. Both write the same bytes through the
// same safe write (synced to disk) into the same folder; the file is removed after each. The
// replay is paused, so that the window's own ticks do not compete for the cores. Interleaved,
// the order swapped every pair; the claim is the median of the pairs' ratios. Each side writes
// about 4.5 GB, so a pair takes a minute or so: three pairs unless asked otherwise.
//
// Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./bench_export_path [--points N] [--pairs P]

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/outputs/ExportFiles.h"
#include "app/window/WindowServices.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "bench/PairedRatio.h"
#include "bench/ProcessClock.h"
#include "common/TessaryCommon.h"
#include "sim/PathIntegrator.h"

namespace {

constexpr std::uint32_t KRunSeed = 20240607;
constexpr double KRatioTarget = 1.1;
constexpr int KGiveUpMs = 30 * 60 * 1000;

// The desktop's services, the progress dialog included, with the file name answered and an
// error printed and remembered.
class TBenchServices : public TDesktopServices {
 public:
  QString AskSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return Target;
  }
  void ReportError(QWidget*, const QString& text) override {
    std::fprintf(stderr, "the window reported: %s\n", text.toLocal8Bit().constData());
    Failed = true;
  }
  QString Target;
  bool Failed = false;
};

double WindowMs(TmainFrm& frm) {
  const double t0 = WallSeconds();
  frm.actExportPath->trigger();
  if (!QTest::qWaitFor([&frm] { return !Seam(frm).ExportingPath(); }, KGiveUpMs))
    std::fputs("the window's export did not end\n", stderr);
  return (WallSeconds() - t0) * 1e3;
}

double AloneMs(TmainFrm& frm, const QString& file) {
  const double t0 = WallSeconds();
  const QString problem = WritePathCsvFile(Seam(frm).Path(), file);
  const double ms = (WallSeconds() - t0) * 1e3;
  if (!problem.isEmpty()) std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::int32_t points = MaxPathLength;
  int pairs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--points") == 0) points = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--pairs") == 0) pairs = std::atoi(argv[i + 1]);
  }
  // Beside the build, on the disk a user's files would be on; not a memory file system.
  QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/export-path-XXXXXX"));
  if (!dir.isValid()) {
    std::fputs("no folder to write in\n", stderr);
    return 1;
  }
  const QString file = dir.filePath(QStringLiteral("path.csv"));

  auto services = std::make_unique<TBenchServices>();
  TBenchServices& bench = *services;
  bench.Target = file;
  TmainFrm frm(std::move(services));
  frm.SetRunLength(points);
  frm.show();
  if (!QTest::qWaitForWindowExposed(&frm)) std::fputs("window not exposed\n", stderr);
  SetUniformRandomState(KRunSeed);
  frm.actNewSimulation->trigger();
  frm.actPause->trigger();
  QCoreApplication::processEvents();

  std::printf("Export Path: %d points in the window against the writer alone, %d pairs\n", points,
              pairs);
  std::fflush(stdout);
  std::vector<double> window, alone;
  qint64 bytes = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    // The order swaps every pair, so that neither side always follows the other's writes.
    for (int side = 0; side < 2; ++side) {
      const bool windowSide = (side == 0) == (pair % 2 == 0);
      if (windowSide) {
        window.push_back(WindowMs(frm));
      } else {
        alone.push_back(AloneMs(frm, file));
      }
      bytes = QFileInfo(file).size();
      QFile::remove(file);
    }
    std::printf("  pair %d: window %8.0f ms, alone %8.0f ms, ratio %.3f (%.2f GB a file)\n",
                pair + 1, window.back(), alone.back(), window.back() / alone.back(),
                static_cast<double>(bytes) / 1e9);
    std::fflush(stdout);
  }
  std::printf("  median: window %.0f ms, alone %.0f ms\n", Median(window), Median(alone));
  const bool met = ReportRatio("Export Path in the window against the writer alone", window, alone,
                               KRatioTarget);
  if (bench.Failed) return 1;
  return met ? 0 : 2;
}
