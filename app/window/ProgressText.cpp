/*
 * Words a task's progress and durations. ProgressLine first forces the counts into range, which
 * the share's division relies on, then ends the line by whether the work is done, too young to
 * judge or measurable.
 */
#include "app/window/ProgressText.h"

#include <algorithm>
#include <cmath>

namespace {

// Per mille, cut rather than rounded, so that 100.0 % is said only when all is done.
QString ShareText(qint64 done, qint64 total) {
  // 412 of 1000001 gives 412000, below the total, so it reads "< 0.1 %" instead of 0.0 %.
  if (done > 0 && done * 1000 < total) return QStringLiteral("< 0.1 %");
  const qint64 permille = done * 1000 / total;
  return QStringLiteral("%1.%2 %").arg(permille / 10).arg(permille % 10);
}

}  // namespace

QString DurationText(double seconds) {
  // Rounded up before the unit is chosen, so 59.2 becomes 60 and reads "1 min", not "60 s".
  const auto whole = static_cast<qint64>(std::ceil(std::max(seconds, 0.0)));
  if (whole < 60) return QStringLiteral("%1 s").arg(whole);
  if (whole < 3600) {
    return whole % 60 == 0 ? QStringLiteral("%1 min").arg(whole / 60)
                           : QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60);
  }
  // Above an hour the seconds no longer matter; the minutes round up.
  const qint64 minutes = (whole + 59) / 60;
  return minutes % 60 == 0 ? QStringLiteral("%1 h").arg(minutes / 60)
                           : QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

QString ProgressLine(qint64 done, qint64 total, double elapsedSeconds) {
  total = std::max<qint64>(total, 1);
  done = std::clamp<qint64>(done, 0, total);
  const QString count =
      QStringLiteral("%1 of %2 (%3)").arg(done).arg(total).arg(ShareText(done, total));
  if (done == total) return count + QStringLiteral(", finishing");
  if (done == 0 || elapsedSeconds < 1.0)
    return count + QStringLiteral(", estimating the time left");
  // 25 of 100 steps in 10 s leave 10 * 75 / 25 = 30 s.
  const double left =
      elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done);
  return count + QStringLiteral(", about %1 left").arg(DurationText(left));
}
