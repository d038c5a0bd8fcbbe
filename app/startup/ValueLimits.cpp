/*
 * Holds the accepted ranges of a run's values, the tests against them and the phrases that state
 * them. A range's check and its words read the same two ends, so changing an end here changes both
 * together. The velocity test adds what a range cannot express: the two components may not both be
 * zero.
 */
#include "app/startup/ValueLimits.h"

#include "app/startup/NumberText.h"
#include "app/outputs/VideoLength.h"
#include "app/startup/WindowSize.h"
#include "sim/CoverageMap.h"
#include "app/workspace/SceneLayout.h"
#include "sim/PathIntegrator.h"
#include "sim/PlaybackCursor.h"

namespace {

// The largest window size either way that a picture or video may be asked for.
constexpr std::int64_t KMaximumSide = 16384;

}  // namespace

bool TNumberRange::Allows(double value) const {
  // NaN fails every comparison, so both forms refuse it. With ends -8 and 8, exactly 8 is refused
  // when open and accepted when closed.
  return Open ? value > Lowest && value < Highest : value >= Lowest && value <= Highest;
}

QString TNumberRange::Words() const {
  return Open ? QStringLiteral("greater than %1 and less than %2")
                    .arg(ShortestText(Lowest), ShortestText(Highest))
              : QStringLiteral("from %1 to %2").arg(ShortestText(Lowest), ShortestText(Highest));
}

QString TNumberRange::ShortWords() const {
  return Open ? QStringLiteral("above %1 and below %2")
                    .arg(ShortestText(Lowest), ShortestText(Highest))
              : Words();
}

QString TWholeRange::Words() const {
  return QStringLiteral("from %1 to %2").arg(Lowest).arg(Highest);
}

namespace ValueLimits {

const TNumberRange StartCoordinate{-TableHalfSize, TableHalfSize, true};
const TNumberRange VelocityComponent{-WallTolerance, WallTolerance, false};
const TWholeRange Steps{MinPathLength, MaxPathLength};
const TWholeRange AskedSteps{1000, MaxPathLength};
const TWholeRange Speed{0, MaxSpeed};
const double LongestVideoSeconds = MaxVideoSeconds;
const TWholeRange Width{WindowSize::MinimumOuter.width(), KMaximumSide};
const TWholeRange Height{WindowSize::MinimumOuter.height(), KMaximumSide};
const TWholeRange MapSide{1, KMapMaxSide};
const TNumberRange MapAngle{0, 90, false};
const TWholeRange Threads{1, 1024};
const TWholeRange FrameWidth{WindowSize::MinimumOuter.width(), KMaximumSide};
// The panel's height comes off both ends, so that a frame's height plus the panel stays within 150
// to 16384, the same span as Height.
const TWholeRange FrameHeight{WindowSize::MinimumOuter.height() - SceneLayout::PanelHeight,
                              KMaximumSide - SceneLayout::PanelHeight};
const TWholeRange WindowFrameWidth{0, 1000};
const TWholeRange WindowFrameHeight{0, 1000};

bool StartAllowed(TVector2 start) {
  return StartCoordinate.Allows(start.X) && StartCoordinate.Allows(start.Y);
}

// Negative zero equals 0.0, so (-0, 0) counts as rest. NaN differs from 0.0 and would count as
// moving; VelocityAllowed relies on its range tests to refuse it.
bool Moves(TVector2 velocity) {
  return velocity.X != 0.0 || velocity.Y != 0.0;
}

bool VelocityAllowed(TVector2 velocity) {
  return VelocityComponent.Allows(velocity.X) && VelocityComponent.Allows(velocity.Y) &&
         Moves(velocity);
}

bool VideoSecondsAllowed(double seconds) {
  // Zero is refused, while the longest length itself is accepted.
  return seconds > 0 && seconds <= LongestVideoSeconds;
}

QString NeverMoves() {
  return QStringLiteral("the ball would never move");
}

QString VelocityWords() {
  return QStringLiteral("two numbers, each %1, not both 0").arg(VelocityComponent.Words());
}

}  // namespace ValueLimits
