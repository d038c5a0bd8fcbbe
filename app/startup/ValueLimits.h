#pragma once

// The limits of a run's values and the words that state them, in one place: the command line,
// run files and the dialogs all ask here, so that a value one of them takes the others take
// too, and every message names the same range. Plain values; any thread.

#include <QString>
#include <cstdint>

#include "common/TVector2.h"

// Decimal numbers within [Lowest, Highest], or strictly between them when Open.
struct TNumberRange {
  double Lowest;
  double Highest;
  bool Open;

  // Whether value lies in the range; NaN never does.
  bool Allows(double value) const;
  // "greater than -8 and less than 8", or "from -0.01 to 0.01" when closed.
  QString Words() const;
  // The dialogs' shorter form: "above -8 and below 8", or "from -0.01 to 0.01".
  QString ShortWords() const;
};

// Whole numbers from Lowest to Highest.
struct TWholeRange {
  std::int64_t Lowest;
  std::int64_t Highest;

  bool Allows(std::int64_t value) const { return value >= Lowest && value <= Highest; }
  // "from 2 to 100000000".
  QString Words() const;
};

namespace ValueLimits {

// Each coordinate of a start point: inside the table, off its walls.
extern const TNumberRange StartCoordinate;
// Each component of a velocity (world units a step): never beyond the wall band in one step.
extern const TNumberRange VelocityComponent;
// The points of a run.
extern const TWholeRange Steps;
// The points of a run asked for in the window (Run Length): from a thousand, where a run
// starts to say something of its coverage.
extern const TWholeRange AskedSteps;
// Points revealed a tick.
extern const TWholeRange Speed;
// A video's length in seconds, above 0 and at most this.
extern const double LongestVideoSeconds;
// A picture's or video's window size, each side (the least is the window's least).
extern const TWholeRange Width;
extern const TWholeRange Height;
// A picture's or video's own size, each side (--frame): the area above the panel of a window
// within the sizes above.
extern const TWholeRange FrameWidth;
extern const TWholeRange FrameHeight;
// A window manager's frame around the window (--window-frame): what the window's outer size
// has beyond its client, each side.
extern const TWholeRange WindowFrameWidth;
extern const TWholeRange WindowFrameHeight;

// The coverage map: cells a side of its grid, its directions in degrees, the threads it runs on.
extern const TWholeRange MapSide;
extern const TNumberRange MapAngle;
extern const TWholeRange Threads;

bool StartAllowed(TVector2 start);
// Both components within VelocityComponent and not both 0 (-0 is 0): a ball at rest would
// never move, and no path could be made from it.
bool VelocityAllowed(TVector2 velocity);
bool Moves(TVector2 velocity);
bool VideoSecondsAllowed(double seconds);

// Why a velocity of zero length is refused: "the ball would never move".
QString NeverMoves();
// "two numbers, each from -0.01 to 0.01, not both 0": what a velocity must be.
QString VelocityWords();

}  // namespace ValueLimits
