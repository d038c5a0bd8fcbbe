/*
 * Runs one video export on a worker thread and reports back to the thread that owns this object.
 * Each constructor moves or copies the worker's inputs into members and starts Run last; Run then
 * writes a pair or a single run, depending on whether FLeft is set. Cancel and the destructor
 * share one stop source, whose token reaches the writer.
 */
#include "app/outputs/VideoExport.h"

#include <cstdio>
#include <algorithm>
#include <exception>
#include <new>

#include "app/window/WindowServices.h"

TVideoExport::TVideoExport(TWindowServices& services, TReplay replay, const TViewOptions& view,
                           QSize client, double ratio, const QString& file, QObject* parent)
    : QObject(parent),
      FReplay(std::move(replay)),
      FView(view),
      FClient(client),
      FRatio(ratio),
      FFile(file),
      FFrameCount(VideoFrameCount(FReplay)) {
  FWorker = services.StartWorker([this] { Run(); });
}

// The frame count reads the members because the parameters have been moved from by then. This
// needs FReplay and FLeft declared before FFrameCount.
TVideoExport::TVideoExport(TWindowServices& services, TReplay left, TReplay right,
                           const TViewOptions& view, QSize client, double ratio,
                           const QString& file, QObject* parent)
    : QObject(parent),
      FReplay(std::move(right)),
      FLeft(std::move(left)),
      FView(view),
      FClient(client),
      FRatio(ratio),
      FFile(file),
      FFrameCount(std::max(VideoFrameCount(*FLeft), VideoFrameCount(FReplay))) {
  FWorker = services.StartWorker([this] { Run(); });
}

TVideoExport::~TVideoExport() {
  // Stop is asked for before the worker is released, while the members Run uses still exist.
  FStop.request_stop();
  FWorker.reset();
  // Whatever the worker posted last is dropped with this object.
}

void TVideoExport::Run() {
  TVideoResult result;
  try {
    const TVideoProgress progress = [this](std::int64_t done, std::int64_t /*total*/) {
      FrameDone(done);
    };
    result =
        FLeft ? WritePairVideo(*FLeft, FReplay, FView, FClient, FRatio, FFile, progress,
                               FStop.get_token())
              : WriteRunVideo(FReplay, FView, FClient, FRatio, FFile, progress, FStop.get_token());
  } catch (const std::bad_alloc&) {
    // FFailed was built at construction; assigning it only shares its text, so this works when
    // memory has run out.
    result.Problem = FFailed;
  } catch (const std::exception& e) {
    // Nothing may escape a thread; the file was not written. Short of memory, the reason made
    // while there was some.
    try {
      result.Problem =
          QStringLiteral("Writing %1 failed: %2").arg(FFile, QString::fromLocal8Bit(e.what()));
    } catch (...) {
      result.Problem = FFailed;
    }
  } catch (...) {
    result.Problem = FFailed;
  }
  try {
    // The result is captured by value, since the local one ends with Run.
    QMetaObject::invokeMethod(
        this, [this, result] { emit Finished(result); }, Qt::QueuedConnection);
  } catch (...) {
    // The window cannot hear of the end; the user at least reads why.
    std::fputs("caromel: the video was not written: not enough memory\n", stderr);
  }
}

void TVideoExport::FrameDone(std::int64_t done) {
  FProgress.Post(this, done, [this](std::int64_t latest) { emit Progress(latest); });
}
