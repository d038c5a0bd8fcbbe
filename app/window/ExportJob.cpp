#include "app/window/ExportJob.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/outputs/FileNames.h"
#include "app/window/WindowServices.h"

TExportJob::TExportJob(TWindowServices& services, const QString& file, std::int64_t total,
                       TExportWork work, QObject* parent)
    : QObject(parent),
      FWork(std::move(work)),
      FShownName(ShownFileName(file)),
      FFailed(QStringLiteral("Writing %1 failed: not enough memory").arg(FShownName)),
      FTotal(total) {
  FWorker = services.StartWorker([this] { Run(); });
}

TExportJob::~TExportJob() {
  FStop.request_stop();
  FWorker.reset();
  // Whatever the worker posted last is dropped with this object.
}

void TExportJob::Run() {
  TExportResult result;
  try {
    result = FWork(
        [this](std::int64_t done) {
          FProgress.Post(this, done, [this](std::int64_t latest) { emit Progress(latest); });
        },
        FStop.get_token());
  } catch (const std::bad_alloc&) {
    result.Problem = FFailed;
  } catch (const std::exception& e) {
    // Nothing may escape a thread; the file was not written. Short of memory, the reason made
    // while there was some.
    try {
      result.Problem =
          QStringLiteral("Writing %1 failed: %2").arg(FShownName, QString::fromLocal8Bit(e.what()));
    } catch (...) {
      result.Problem = FFailed;
    }
  } catch (...) {
    result.Problem = FFailed;
  }
  // A stop that came after the file was in place leaves it written, and says so.
  result.Cancelled = result.Cancelled || (!result.Problem.isEmpty() && FStop.stop_requested());
  if (result.Cancelled) result.Problem.clear();
  try {
    QMetaObject::invokeMethod(
        this, [this, result] { emit Finished(result); }, Qt::QueuedConnection);
  } catch (...) {
    // The window cannot hear of the end; the user at least reads why.
    std::fputs("caromel: an export could not report its end: not enough memory\n", stderr);
  }
}
