#pragma once

// One file written for the window on a worker thread, whatever it holds (a path, a video): the
// window stays usable meanwhile and hears of the progress and of the end through its event
// loop. The job names its file as the user knows it (ShownFileName) in every message. Created,
// cancelled and destroyed on the user-interface thread; its signals come on it.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "app/window/ProgressPost.h"

class TWindowServices;
class TWorkerThread;

// How a job ended: written (no problem), cancelled on request (nothing written), or failed.
struct TExportResult {
  bool Cancelled = false;
  QString Problem;  // empty when written or cancelled
};

// The work of a job, on the worker thread: writes its file, telling done steps as it goes, and
// stops (writing nothing) when stop is asked. A problem after a stop is taken for a cancel.
using TExportWork = std::function<TExportResult(
    const std::function<void(std::int64_t done)>& progress, std::stop_token stop)>;

class TExportJob : public QObject {
  Q_OBJECT

 public:
  // Starts work on a worker thread from services; total: the steps it will tell of.
  TExportJob(TWindowServices& services, const QString& file, std::int64_t total, TExportWork work,
             QObject* parent = nullptr);
  // Stops the worker and waits for it: a file not yet written is not written.
  ~TExportJob() override;

  std::int64_t Total() const { return FTotal; }
  // The file's name as the user knows it.
  const QString& ShownName() const { return FShownName; }
  // Asks the worker to stop at its next step, or to abandon the file being written; Finished
  // then says cancelled.
  void Cancel() { FStop.request_stop(); }

 signals:
  // Steps done so far; sent again only once the last count has been taken, so that a slow
  // receiver hears the latest count and is not flooded.
  void Progress(qint64 done);
  // Once, when the worker has ended.
  void Finished(const TExportResult& result);

 private:
  void Run();  // on the worker thread

  // Only the worker touches these once it has started.
  TExportWork FWork;
  QString FShownName;
  QString FFailed;  // made while there is memory
  std::int64_t FTotal;

  std::stop_source FStop;
  TProgressPost FProgress;
  std::unique_ptr<TWorkerThread> FWorker;  // last: started when everything else is ready
};
