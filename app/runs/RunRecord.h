#pragma once

// A run as the user keeps it: what makes its path (start, velocity, length, model), how it is
// replayed (speed, cursor, paused) and how it is shown (the view). Nothing per point: the path
// is made again from it, exactly, since both models are deterministic. Run files, the window's
// history and Copy Run all describe a run by one of these.

#include <cstdint>
#include <optional>

#include "app/workspace/ViewOptions.h"
#include "common/TVector2.h"
#include "sim/ExactPath.h"
#include "sim/PathIntegrator.h"
#include "sim/PlaybackCursor.h"

// What the compare view shows on the left of a run: nothing, the same run in the stepped model
// (the run itself then follows the exact billiard), or a run of its own.
enum class TCompareWith { Nothing, OtherModel, Run };

struct TCompareRecord {
  TCompareWith With = TCompareWith::Nothing;
  // With Run: the left run, made from these as the run itself is (its seed when drawn).
  TVector2 Start;
  TVector2 Velocity;
  std::int32_t Steps = PathLength;
  TPathModel Model = TPathModel::Stepped;
  std::optional<std::uint32_t> Seed;

  friend bool operator==(const TCompareRecord&, const TCompareRecord&) = default;
};

struct TRunRecord {
  // Each coordinate within (-8, 8), each component within [-0.01, 0.01] (as TRunChoice).
  TVector2 Start;
  TVector2 Velocity;
  // Points in the run, MinPathLength..MaxPathLength.
  std::int32_t Steps = PathLength;
  TPathModel Model = TPathModel::Stepped;
  // Points revealed per tick, 0..MaxSpeed.
  std::int32_t Speed = static_cast<std::int32_t>(DefaultSpeed);
  // The generator state a drawn run was drawn from; none for a run the user chose. The readout
  // names the seed of a drawn run and the start and velocity of a chosen one.
  std::optional<std::uint32_t> Seed;
  // Trace, Density, Plot, Square and MarkBall; ReadoutEveryTicks is not kept.
  TViewOptions View;
  // The cursor's position, 0..Steps - 1, and whether the replay stands paused there (else it
  // runs on from there, or stands complete at the last point).
  std::int64_t Cursor = 0;
  bool Paused = false;
  // The run shown beside it in the compare view, if any.
  TCompareRecord Compare;

  friend bool operator==(const TRunRecord&, const TRunRecord&) = default;
};
