#pragma once

// The path rule in its plainest form, as an oracle for tests: every step tests both axes in
// extended precision and reverses a component whenever the lookahead lies in the wall band,
// whichever way the component points. For starts with |coordinate| < 7.99 its path is ours.

#include <vector>

#include "common/TVector2.h"

// Overwrites path[1..] stepping from path[0] with velocity; velocity ends as the last one.
void ReferenceIntegrateFrom(std::vector<TVector2>& path, TVector2& velocity);
