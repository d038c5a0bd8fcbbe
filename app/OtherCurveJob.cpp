#include "app/OtherCurveJob.h"

#include <system_error>
#include <utility>

TOtherCurveJob::~TOtherCurveJob() = default;  // the jthread asks its work to stop and joins

void TOtherCurveJob::Request(std::uint64_t generation, TPathModel model, TVector2 start,
                             TVector2 velocity, std::int32_t count) {
  if (FRequested && FGeneration == generation) return;  // made, or on its way
  FThread = {};  // the older curve's thread: stopped and joined
  FGeneration = generation;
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
