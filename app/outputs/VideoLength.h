#pragma once

// How long a video of a run lasts, and the speed that gives it a chosen length. A video shows
// the run's start point, then one frame a tick at its speed (points a tick), up to the last
// point; every frame lasts one tick, TickMilliseconds.

#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

#include "export/VideoFormat.h"

// The longest video that may be asked for by its length: a day.
inline constexpr double MaxVideoSeconds = 86'400;
// A video longer than this is written only once the user has confirmed it.
inline constexpr double LongVideoSeconds = 600;

// The frames of a video of a run of points points (at least 2) at speed (at least 1).
std::int64_t VideoFrames(std::int64_t points, std::int64_t speed);
// How long frames last, in seconds.
double VideoSeconds(std::int64_t frames);
// The smallest speed (1..MaxSpeed) whose video of a run of points points lasts no longer than
// seconds: the speed rounded up, so the video is at most as long as asked and as close to it
// as a whole number of points a tick allows. A run too short to fill the length plays at
// speed 1, shorter. nullopt when even MaxSpeed gives a longer video.
std::optional<std::int32_t> SpeedForSeconds(std::int64_t points, double seconds);

// How long the window's video is to be.
struct TVideoLength {
  bool AtCurrentSpeed = true;  // the replay's speed; else about Seconds long
  int Seconds = 60;            // 1..MaxVideoSeconds
};

// A video of a run as it will be written.
struct TVideoPlan {
  std::int32_t Speed = 0;  // points a tick
  std::int64_t Frames = 0;
  double Seconds = 0;
  std::int64_t EstimatedBytes = 0;  // a rough figure (see TVideoFormatRow)
  QString Problem;                  // why no such video can be made; empty when it can
};

// The video of a run of points points (at least 2) at the window's currentSpeed or of the
// length asked, in format, of frames of frame pixels.
TVideoPlan PlanVideo(std::int64_t points, std::int32_t currentSpeed, const TVideoLength& length,
                     TVideoFormat format, QSize frame);
// The plan for the user: "1001 frames, 30.03 s at 999 points a tick; about 2.4 MB (an
// estimate)", a length of a minute or more as DurationText says it; or its problem.
QString DescribeVideoPlan(const TVideoPlan& plan);
// A file size for the user: "812 kB", "2.4 MB", "3.1 GB".
QString FileSizeText(std::int64_t bytes);
