/*
 * Builds the shell command that makes a recorded run again. RunCommandLine writes the shown run,
 * its playback options and view flags, then the run compared with it, if there is one. Both runs
 * can pass through RunStartOptions, which leaves out what a seed already draws.
 */
#include "app/runs/RunCommand.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "app/startup/CommandLine.h"
#include "app/startup/NumberText.h"
#include "app/workspace/ViewOptionTable.h"

namespace {

// No space after the comma, so the shell keeps the pair as one argument.
QString PairText(TVector2 v) {
  return ShortestText(v.X) + u',' + ShortestText(v.Y);
}

// Compares bits because == takes 0.0 and -0.0 as equal, which would drop a start or velocity whose
// zero has the other sign.
bool SameBits(TVector2 a, TVector2 b) {
  return std::bit_cast<std::uint64_t>(a.X) == std::bit_cast<std::uint64_t>(b.X) &&
         std::bit_cast<std::uint64_t>(a.Y) == std::bit_cast<std::uint64_t>(b.Y);
}

QString SeedText(std::uint32_t seed) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(seed));
  return QString::fromLatin1(text);
}

// A run by its seed, and its start and velocity where they are not the seed's draws (a run
// drawn with one of them chosen); else by its start and velocity. prefix names the options:
// "--" for the first run, "--compare-" for the second.
QString RunStartOptions(const QString& prefix, TVector2 start, TVector2 velocity,
                        std::optional<std::uint32_t> seed) {
  QString options;
  bool giveStart = true;
  bool giveVelocity = true;
  if (seed) {
    options += u' ' + prefix + QStringLiteral("seed ") + SeedText(*seed);
    // The seed is drawn again and each value compared on its own: with a drawn start but a chosen
    // velocity, only the seed and the velocity are written.
    const TRunStart draws = SeedsDraws(*seed);
    giveStart = !SameBits(draws.Point, start);
    giveVelocity = !SameBits(draws.Velocity, velocity);
  }
  if (giveStart) options += u' ' + prefix + QStringLiteral("start ") + PairText(start);
  if (giveVelocity) options += u' ' + prefix + QStringLiteral("velocity ") + PairText(velocity);
  return options;
}

}  // namespace

QString RunCommandLine(const TRunRecord& run) {
  QString line = QStringLiteral("caromel") +
                 RunStartOptions(QStringLiteral("--"), run.Start, run.Velocity, run.Seed);
  line += QStringLiteral(" --steps %1 --model %2 --speed %3")
              .arg(run.Steps)
              .arg(QString::fromLatin1(ModelName(run.Model)))
              .arg(run.Speed);
  line += ViewFlags(run.View);
  const TCompareRecord& left = run.Compare;
  if (left.With == TCompareWith::OtherModel) {
    line += QStringLiteral(" --compare models");
  } else if (left.With == TCompareWith::Run) {
    line += RunStartOptions(QStringLiteral("--compare-"), left.Start, left.Velocity, left.Seed);
    // Steps and model appear only where the left run differs: 500 steps beside 1000 add
    // "--compare-steps 500", equal counts add nothing.
    if (left.Steps != run.Steps) line += QStringLiteral(" --compare-steps %1").arg(left.Steps);
    if (left.Model != run.Model) {
      line += QStringLiteral(" --compare-model ") + QString::fromLatin1(ModelName(left.Model));
    }
  }
  return line + QStringLiteral(" --run");
}
