/*
 * Relates a run's points and playback speed to a video's frames, duration and rough size, and
 * words the outcome for the user. PlanVideo settles the speed first and derives the other figures
 * from it, so they describe the video that speed gives, not the exact length asked. When no speed
 * fits, the plan carries only a Problem, which DescribeVideoPlan shows instead of the figures.
 */
#include "app/outputs/VideoLength.h"

#include <cassert>
#include <cmath>

#include "app/window/ProgressText.h"
#include "common/Tick.h"
#include "sim/PlaybackCursor.h"

std::int64_t VideoFrames(std::int64_t points, std::int64_t speed) {
  assert(points >= 2 && speed >= 1);
  // Adding speed - 1 rounds the division up, so a last partial step still gets its frame: 11
  // points at speed 4 give 1 + 13 / 4 = 4 frames, showing points 0, 4, 8 and 10.
  return 1 + (points - 1 + speed - 1) / speed;
}

double VideoSeconds(std::int64_t frames) {
  return static_cast<double>(frames) * TickMilliseconds / 1000.0;
}

std::optional<std::int32_t> SpeedForSeconds(std::int64_t points, double seconds) {
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0)) return std::nullopt;
  // A length meant as a whole number of ticks must not lose its last frame to rounding.
  const double fit = std::floor(seconds * 1000.0 / TickMilliseconds + 1e-9);
  // Capped before the cast, because converting a double beyond the integer's range is undefined.
  const auto frames = static_cast<std::int64_t>(std::min(fit, 1e15));
  // A single frame shows only the start point, and would make the divisor below zero.
  if (frames < 2) return std::nullopt;
  // The frames after the first must cover points - 1, rounded up: 1001 points in 31 frames give
  // 1029 / 30 = 34, while speed 33 would need 32 frames.
  const std::int64_t speed = std::max<std::int64_t>(1, (points - 1 + frames - 2) / (frames - 1));
  if (speed > MaxSpeed) return std::nullopt;
  return static_cast<std::int32_t>(speed);
}

TVideoPlan PlanVideo(std::int64_t points, std::int32_t currentSpeed, const TVideoLength& length,
                     TVideoFormat format, QSize frame) {
  TVideoPlan plan;
  if (length.AtCurrentSpeed) {
    if (currentSpeed <= 0) {
      plan.Problem = QStringLiteral(
          "At speed 0 the replay never moves on, so the video would never end: choose a "
          "length, or set a speed first.");
      return plan;
    }
    plan.Speed = currentSpeed;
  } else {
    const std::optional<std::int32_t> speed = SpeedForSeconds(points, length.Seconds);
    if (!speed) {
      plan.Problem =
          QStringLiteral("A run of %1 points plays in no less than %2 s, at %3 points a tick.")
              .arg(points)
              .arg(VideoSeconds(VideoFrames(points, MaxSpeed)), 0, 'f', 2)
              .arg(MaxSpeed);
      return plan;
    }
    plan.Speed = *speed;
  }
  plan.Frames = VideoFrames(points, plan.Speed);
  plan.Seconds = VideoSeconds(plan.Frames);
  const TVideoFormatRow& row = VideoFormatRow(format);
  // The width becomes a double first, so the product cannot overflow an int.
  const double pixels = static_cast<double>(frame.width()) * frame.height();
  plan.EstimatedBytes = static_cast<std::int64_t>(
      pixels * (row.FirstFrameBytesPerPixel +
                static_cast<double>(plan.Frames - 1) * row.FrameBytesPerPixel));
  return plan;
}

QString FileSizeText(std::int64_t bytes) {
  const auto value = static_cast<double>(bytes);
  // Kilobytes round up and never show 0: 1001 bytes read "2 kB".
  if (value < 1e6)
    return QStringLiteral("%1 kB").arg(std::max<std::int64_t>(1, (bytes + 999) / 1000));
  if (value < 1e9) return QStringLiteral("%1 MB").arg(value / 1e6, 0, 'f', 1);
  return QStringLiteral("%1 GB").arg(value / 1e9, 0, 'f', 1);
}

QString DescribeVideoPlan(const TVideoPlan& plan) {
  if (!plan.Problem.isEmpty()) return plan.Problem;
  // Short videos to the frame; long ones as a duration, the frames telling the rest.
  const QString length = plan.Seconds < 60 ? QStringLiteral("%1 s").arg(plan.Seconds, 0, 'f', 2)
                                           : DurationText(plan.Seconds);
  return QStringLiteral("%1 frames, %2 at %3 %4 a tick; about %5 (an estimate)")
      .arg(plan.Frames)
      .arg(length)
      .arg(plan.Speed)
      .arg(plan.Speed == 1 ? QStringLiteral("point") : QStringLiteral("points"))
      .arg(FileSizeText(plan.EstimatedBytes));
}
