#include "app/workspace/OtherCurveJob.h"

#include <system_error>
#include <utility>

#include "sim/Replay.h"

TOtherCurveJob::~TOtherCurveJob() = default;  // the jthread asks its work to stop and joins

TOtherCurveJob::TRun TOtherCurveJob::OtherOf(const TReplay& replay) {
  return {OtherModel(replay.Model()), replay.Path().front(), replay.StartVelocity(),
          static_cast<std::int32_t>(replay.Path().size())};
}

void TOtherCurveJob::Request(const TRun& run) {
  if (FRequested && FRun == run) return;  // made, or on its way
  FThread = {};  // the older curve's thread: stopped and joined
  FRun = run;
  const std::uint64_t generation = ++FGeneration;
  const TPathModel model = run.Model;
  const TVector2 start = run.Start;
  const TVector2 velocity = run.Velocity;
  const std::int32_t count = run.Count;
  FRequested = true;
  FReady = false;
  FCurve = {};
  const auto work = [this, generation, model, start, velocity, count](std::stop_token stop) {
    // Short of memory the plot goes on without this curve: nothing may escape a thread.
    try {
      TFirstVisits curve = ModelFirstVisits(model, start, velocity, count, stop);
      if (stop.stop_requested()) return;
      QMetaObject::invokeMethod(
          this,
          [this, generation, curve = std::move(curve)]() mutable {
            if (generation != FGeneration) return;  // a newer run asked for its own since
            FCurve = std::move(curve);
            FReady = true;
            emit Ready();
          },
          Qt::QueuedConnection);
    } catch (...) {
    }
  };
  try {
    FThread = std::jthread(work);
  } catch (const std::system_error&) {
    FRequested = false;  // no thread to be had: the plot shows the run's own curve alone
  }
}
