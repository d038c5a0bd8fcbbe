#pragma once

// The path of a run written as CSV for the window on a worker thread (WritePathCsvFile): the
// window stays usable while the file of a long run is written, and hears of the progress and
// of the end through its event loop. Created, cancelled and destroyed on the user-interface
// thread; its signals come on it.

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "app/window/ProgressPost.h"
#include "sim/Replay.h"

class TWindowServices;
class TWorkerThread;

class TPathExport : public QObject {
  Q_OBJECT

 public:
  // Starts writing the path of replay to file; the worker takes the replay over, so that it
  // holds the points however the window's own replay changes meanwhile: a replay of its own,
  // such as TReplay::FromStart of the window's. The worker thread comes from services.
  TPathExport(TWindowServices& services, TReplay replay, const QString& file,
              QObject* parent = nullptr);
  // Stops the worker and waits for it, a few milliseconds at most: a file not yet written is
  // not written.
  ~TPathExport() override;

  // The points the file will hold.
  std::int64_t PointCount() const { return static_cast<std::int64_t>(FReplay.Path().size()); }
  // Asks the worker to abandon the file; Finished then says cancelled.
  void Cancel() { FStop.request_stop(); }

 signals:
  // Points written so far; sent again only once the last count has been taken, so that a slow
  // receiver hears the latest count and is not flooded.
  void Progress(qint64 done);
  // Once, when the worker has ended. cancelled: stopped on request, nothing written; else
  // problem is empty when the file was written, or says why it was not.
  void Finished(bool cancelled, const QString& problem);

 private:
  // On the worker thread.
  void Run();
  void PiecesDone(std::int64_t done);

  // Only the worker touches these once it has started.
  TReplay FReplay;
  QString FFile;
  QString FFailed;  // made while there is memory

  std::stop_source FStop;
  TProgressPost FProgress;
  std::unique_ptr<TWorkerThread> FWorker;  // last: started when everything else is ready
};
