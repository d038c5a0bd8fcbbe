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

class TOtherCurveJob : public QObject {
  Q_OBJECT

 public:
  explicit TOtherCurveJob(QObject* parent = nullptr) : QObject(parent) {}
  // Stops a curve on its way and waits for its thread.
  ~TOtherCurveJob() override;

  // Starts the first visits of the run with this path generation: count points that model makes
  // from start and velocity. Nothing happens when that run's curve is made or on its way.
  void Request(std::uint64_t generation, TPathModel model, TVector2 start, TVector2 velocity,
               std::int32_t count);
  // The first visits of the run with this generation, or null while they are not ready.
  const TFirstVisits* Curve(std::uint64_t generation) const {
    return FReady && FGeneration == generation ? &FCurve : nullptr;
  }

 signals:
  // The first visits asked for last are ready.
  void Ready();

 private:
  std::uint64_t FGeneration = 0;
  bool FRequested = false;
  bool FReady = false;
  TFirstVisits FCurve;
  std::jthread FThread;  // last: stopped and joined before the rest goes
};
