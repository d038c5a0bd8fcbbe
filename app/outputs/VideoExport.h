#pragma once

// One video of a run written for the window on a worker thread: the frames are drawn and
// encoded and the file is written off the user-interface thread, which hears of the progress
// and of the end through its event loop. Created, cancelled and destroyed on the
// user-interface thread; its signals come on it.

#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

#include "app/window/ProgressPost.h"
#include "app/outputs/RunVideo.h"
#include "app/workspace/ViewOptions.h"
#include "sim/Replay.h"

class TWindowServices;
class TWorkerThread;

class TVideoExport : public QObject {
  Q_OBJECT

 public:
  // Starts writing file (see WriteRunVideo) from replay, which the worker takes over: a
  // replay of its own, such as TReplay::FromStart of the window's, at a speed above 0. The
  // worker thread comes from services.
  TVideoExport(TWindowServices& services, TReplay replay, const TViewOptions& view, QSize client,
               double ratio, const QString& file, QObject* parent = nullptr);
  // The same for a pair side by side (see WritePairVideo): left and right, replays of their
  // own at one speed above 0, as a window of client size shows them to compare them.
  TVideoExport(TWindowServices& services, TReplay left, TReplay right, const TViewOptions& view,
               QSize client, double ratio, const QString& file, QObject* parent = nullptr);
  // Stops the worker and waits for it: a video not yet written is not written.
  ~TVideoExport() override;

  // The frames the video will have: a pair's, as many as the longer run needs.
  std::int64_t FrameCount() const { return FFrameCount; }
  // Asks the worker to stop at its next frame, or to abandon the file being written; Finished
  // then says Cancelled.
  void Cancel() { FStop.request_stop(); }

 signals:
  // Frames done so far; sent again only once the last one has been taken, so a slow receiver
  // hears the latest count and is not flooded.
  void Progress(qint64 done);
  // Once, when the worker has ended: written, cancelled or failed.
  void Finished(const TVideoResult& result);

 private:
  // On the worker thread.
  void Run();
  void FrameDone(std::int64_t done);

  // Only the worker touches these once it has started.
  TReplay FReplay;               // the run, or a pair's right side
  std::optional<TReplay> FLeft;  // a pair's left side
  TViewOptions FView;
  QSize FClient;
  double FRatio;
  QString FFile;
  QString FFailed = QStringLiteral("Writing %1 failed: not enough memory").arg(FFile);

  std::int64_t FFrameCount;
  std::stop_source FStop;
  TProgressPost FProgress;
  std::unique_ptr<TWorkerThread> FWorker;  // last: started when everything else is ready
};
