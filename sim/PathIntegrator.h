#pragma once

// The billiard path: one point-like ball at constant speed on the square table
// [-8, 8] x [-8, 8] with perfectly reflecting walls, computed ahead of any drawing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/TVector2.h"

// Points in a run: PathLength unless chosen otherwise, from MinPathLength to MaxPathLength.
inline constexpr std::int32_t PathLength = 1'000'000;
inline constexpr std::int32_t MinPathLength = 2;
inline constexpr std::int32_t MaxPathLength = 100'000'000;
inline constexpr double TableHalfSize = 8.0;
inline constexpr double WallTolerance = 0.01;

// Returns a uniform double in [0, 1); called exactly four times per integration, in the order
// start X, start Y, velocity X, velocity Y.
using TRandomSource = std::function<double()>;

// Values chosen for a run in place of random draws. The draws are made all the same, so the
// generator moves on exactly as it would without a choice.
struct TRunChoice {
  std::optional<TVector2> Start;     // each coordinate within (-8, 8)
  std::optional<TVector2> Velocity;  // each component within [-0.01, 0.01]
};

// Where a run starts and how it moves at first.
struct TRunStart {
  TVector2 Point;
  TVector2 Velocity;
};

// The run's four draws from random, in order (start X, start Y, velocity X, velocity Y), with
// choice replacing drawn values.
TRunStart DrawRunStart(const TRandomSource& random, const TRunChoice& choice = {});

// Fills path with length points (PathLength unless given) and velocity with the last
// displacement per step.
//
// The start is uniform in [-8, 8)^2 and each velocity component uniform in [0, 0.01). Before
// every step each axis looks one step ahead: when the lookahead lies within WallTolerance of a
// wall and the component points towards that wall, the component is reversed. The band test is
// made on the sum in 80-bit extended precision; every stored point is that extended sum rounded
// to double.
//
// Storage of the right length is reused and nothing is allocated inside the loop. If growing
// the path throws std::bad_alloc, path, velocity and the random source are left untouched.
// choice, where given, replaces the drawn start or velocity.
void IntegratePath(std::vector<TVector2>& path, TVector2& velocity, const TRandomSource& random,
                   const TRunChoice& choice = {}, std::int32_t length = PathLength);

// The stepping loop alone: overwrites path[1..] from path[0] and velocity, which ends holding
// the last velocity. For callers that pick the start themselves.
void IntegrateFrom(std::vector<TVector2>& path, TVector2& velocity);
// The same on points[0..count-1]. A path made a piece at a time, each piece starting from the
// last point and velocity of the one before, is the path made at once, bit for bit.
void IntegrateFrom(TVector2* points, std::size_t count, TVector2& velocity);
