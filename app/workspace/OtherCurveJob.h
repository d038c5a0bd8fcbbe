#pragma once

// The other model's coverage of a run, for the coverage plot: the first visit of each cell it
// visits (ModelFirstVisits), from which its curve and its value at any step are read. Made on a
// thread of its own (a whole run of the other model, a piece at a time, without storing its
// path: 256 KiB at most whatever the run's length), handed back to
// the user-interface thread with a queued call. A newer request supersedes an older one, whose
// thread is stopped. Created, asked and destroyed on the user-interface thread.

#include <QObject>
#include <cstdint>
#include <thread>
#include <vector>

#include "common/TVector2.h"
#include "sim/Coverage.h"
#include "sim/ExactPath.h"

class TReplay;

class TOtherCurveJob : public QObject {
  Q_OBJECT

 public:
  // The run a curve is made for: a model, its start and velocity, and its points. A curve is
  // known by its run, never by where it was asked from, so that no replay is ever shown
  // another run's curve.
  struct TRun {
    TPathModel Model = TPathModel::Stepped;
    TVector2 Start;
    TVector2 Velocity;
    std::int32_t Count = 0;
    friend bool operator==(const TRun&, const TRun&) = default;
  };
  // The other model's run of replay's run (one with points).
  static TRun OtherOf(const TReplay& replay);

  explicit TOtherCurveJob(QObject* parent = nullptr) : QObject(parent) {}
  // Stops a curve on its way and waits for its thread.
  ~TOtherCurveJob() override;

  // Starts the first visits of run: its Count points made by its model from its start and
  // velocity. Nothing happens when that run's curve is made or on its way.
  void Request(const TRun& run);
  // The first visits of run, or null while they are not ready (or asked for another run since).
  const TFirstVisits* Curve(const TRun& run) const {
    return FReady && FRun == run ? &FCurve : nullptr;
  }

 signals:
  // The first visits asked for last are ready.
  void Ready();

 private:
  TRun FRun;
  std::uint64_t FGeneration = 0;  // counts requests: a late curve of an older one is dropped
  bool FRequested = false;
  bool FReady = false;
  TFirstVisits FCurve;
  std::jthread FThread;  // last: stopped and joined before the rest goes
};
