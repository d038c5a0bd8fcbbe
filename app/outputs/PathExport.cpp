#include "app/outputs/PathExport.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/outputs/ExportFiles.h"
#include "app/outputs/FileNames.h"
#include "app/window/WindowServices.h"

TPathExport::TPathExport(TWindowServices& services, TReplay replay, const QString& file,
                         QObject* parent)
    : QObject(parent),
      FReplay(std::move(replay)),
      FFile(file),
      FFailed(QStringLiteral("Writing %1 failed: not enough memory").arg(ShownFileName(file))) {
  FWorker = services.StartWorker([this] { Run(); });
}

TPathExport::~TPathExport() {
  FStop.request_stop();
  FWorker.reset();
  // Whatever the worker posted last is dropped with this object.
}

void TPathExport::Run() {
  QString problem;
  try {
    problem = WritePathCsvFile(
        FReplay.Path(), FFile,
        [this](std::int64_t done, std::int64_t /*total*/) { PiecesDone(done); }, FStop.get_token());
  } catch (const std::bad_alloc&) {
    problem = FFailed;
  } catch (const std::exception& e) {
    // Nothing may escape a thread; the file was not written. Short of memory, the reason made
    // while there was some.
    try {
      problem = QStringLiteral("Writing %1 failed: %2")
                    .arg(ShownFileName(FFile), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      problem = FFailed;
    }
  } catch (...) {
    problem = FFailed;
  }
  // A stop that came after the last piece was written leaves the file written: it says so.
  const bool cancelled = !problem.isEmpty() && FStop.stop_requested();
  try {
    QMetaObject::invokeMethod(
        this, [this, cancelled, problem] { emit Finished(cancelled, problem); },
        Qt::QueuedConnection);
  } catch (...) {
    // The window cannot hear of the end; the user at least reads why.
    std::fputs("caromel: the path export could not report its end: not enough memory\n", stderr);
  }
}

void TPathExport::PiecesDone(std::int64_t done) {
  FProgress.Post(this, done, [this](std::int64_t latest) { emit Progress(latest); });
}
