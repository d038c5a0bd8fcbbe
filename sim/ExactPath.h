#pragma once

// The exact billiard on the table [-8, 8] x [-8, 8]: point k is the start plus k times the
// velocity, folded into the table by reflection at the walls, each axis on its own. Folding an
// axis: shift by +8, reduce modulo the period 32, reflect the part above 16 (u -> 32 - u),
// shift back by -8. A closed orbit stays closed; nothing drifts with k.

#include <cstdint>
#include <vector>

#include "common/PointSource.h"
#include "common/TVector2.h"

// Which path a run follows: the stepped integrator (IntegrateFrom) or the exact billiard.
enum class TPathModel { Stepped, Exact };

// The model that is not this one.
constexpr TPathModel OtherModel(TPathModel model) {
  return model == TPathModel::Exact ? TPathModel::Stepped : TPathModel::Exact;
}

// "stepped" or "exact": the name the command line and the window use.
const char* ModelName(TPathModel model);

// Point k of the exact billiard from start with velocity (k may be any value, negative too).
//
// start has each coordinate within [-8, 8], velocity each component within [-0.01, 0.01]. Every
// coordinate of the result lies within [-8, 8] and differs from the true fold of
// start + k velocity by at most 2^-50 + (|k| + 1) 2^-123, which is below 1e-12 for |k| up to
// 1e8 and far beyond: nothing accumulates from one k to the next. Positions on the grid of
// 2^-59 (the walls and the centre among them) come out exact, so k = 0 gives start itself
// when each coordinate is 0 or at least 2^-6 in magnitude, and start within about 2^-60 otherwise.
TVector2 ExactPointAt(TVector2 start, TVector2 velocity, std::int64_t k);

// Overwrites path[1..] from path[0] and velocity with the exact billiard: path[k] is
// ExactPointAt(path[0], velocity, k), bit for bit. path[0] is kept as it is. Nothing is
// allocated; an empty path is left alone.
void ExactPathFrom(std::vector<TVector2>& path, TVector2 velocity);

// Points firstK .. firstK + count - 1 of the exact billiard from start, into out: out[j] is
// ExactPointAt(start, velocity, firstK + j), bit for bit. For a long path made a piece at a
// time.
void ExactPointsFrom(TVector2 start, TVector2 velocity, std::int64_t firstK, TVector2* out,
                     std::size_t count);

// The count points of the exact billiard from start with velocity as a computed source: point
// 0 is start, point k is ExactPointsFrom's, bit for bit the path ExactPathFrom stores.
inline TPointSource ExactPointSource(TVector2 start, TVector2 velocity, std::size_t count) {
  return TPointSource::Computed(ExactPointsFrom, start, velocity, count);
}
