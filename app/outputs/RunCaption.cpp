/*
 * Builds the caption from the replay's start values, writing the slope as a small fraction where
 * one fits.
 */
#include "app/outputs/RunCaption.h"

#include <algorithm>
#include <cmath>

#include "sim/Replay.h"

QString SlopeText(TVector2 velocity) {
  if (velocity.X == 0) return velocity.Y == 0 ? QStringLiteral("none") : QStringLiteral("vertical");
  const double slope = velocity.Y / velocity.X;
  // The smallest q that makes slope * q whole is the fraction in lowest terms.
  for (int q = 1; q <= 12; ++q) {
    // For velocity (4, 3) the slope is 0.75: q = 1, 2, 3 give 0.75, 1.5, 2.25, and q = 4 gives 3,
    // hence "3/4".
    const double p = slope * q;
    const double whole = std::round(p);
    // The tolerance is relative above 1 and absolute below, so a slope of 1e-10 reads "0".
    if (std::abs(p - whole) <= 1e-9 * std::max(1.0, std::abs(p))) {
      const auto numerator = static_cast<long long>(whole);
      if (q == 1) return QString::number(numerator);
      return QStringLiteral("%1/%2").arg(numerator).arg(q);
    }
  }
  return QString::number(slope, 'g', 6);
}

QString RunCaption(const TReplay& replay, const QString& models) {
  const TVector2 start = replay.StartPoint();
  return QStringLiteral("start %1,%2   slope %3   step length %4   %5 steps   %6")
      .arg(QString::number(start.X, 'g', 6), QString::number(start.Y, 'g', 6),
           SlopeText(replay.StartVelocity()), QString::fromStdString(replay.StepLengthText()),
           QString::number(replay.Path().size()), models);
}
