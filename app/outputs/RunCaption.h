#pragma once

// The line that names a run on a plot or under a picture, for a reader who has only the paper:
// where it starts, its slope, its step length, its number of steps and the models shown, as
// "start 0.1,0.2   slope 1/2   step length 0.00447214   1000000 steps   stepped and exact".
// Any thread.

#include <QString>

#include "common/TVector2.h"

class TReplay;

// The slope vy / vx as text: p/q in lowest terms when it is one with q <= 12 ("1/2", "-3/4",
// "2" for q = 1), to within the doubles' rounding; else as the readout writes it (6
// significant digits); "vertical" when vx is 0, "none" for a ball at rest.
QString SlopeText(TVector2 velocity);

// The caption of replay's run; models: the models the output shows, as "stepped and exact".
QString RunCaption(const TReplay& replay, const QString& models);
