/*
 * Splits a run's record into one record per side shown, and starts a replay on such a record.
 */
#include "app/workspace/Side.h"

#include "sim/Replay.h"

std::vector<TRunRecord> SideRuns(const TRunRecord& run) {
  TRunRecord right = run;
  right.Compare = {};
  switch (run.Compare.With) {
    case TCompareWith::Nothing:
      return {right};
    case TCompareWith::OtherModel: {
      // Whatever model the record names, this pair shows the exact one on the right.
      right.Model = TPathModel::Exact;
      TRunRecord left = right;
      left.Model = TPathModel::Stepped;
      return {left, right};
    }
    case TCompareWith::Run: {
      TRunRecord left = right;
      left.Start = run.Compare.Start;
      left.Velocity = run.Compare.Velocity;
      left.Steps = run.Compare.Steps;
      left.Model = run.Compare.Model;
      left.Seed = run.Compare.Seed;
      return {left, right};
    }
  }
  return {right};
}

void StartSide(TReplay& replay, const TRunRecord& run) {
  // Settings go first: NewRun is given no length, model or speed of its own.
  replay.SetRunLength(run.Steps);
  replay.SetModel(run.Model);
  replay.SetSpeed(run.Speed);
  replay.NewRun(TRunStart{run.Start, run.Velocity}, run.Seed);
}
