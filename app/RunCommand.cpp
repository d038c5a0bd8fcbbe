/*
 * Turns a run record into one line of shell text, appended left to right: a run with a seed is
 * named by that alone, another by its start and velocity, and a pair option appears only when a
 * comparison is set.
 */
#include "app/RunCommand.h"

#include <cstdio>

#include "app/NumberText.h"
#include "app/ViewOptionTable.h"

QString RunCommandLine(const TRunRecord& run) {
  const auto pair = [](TVector2 v) { return ShortestText(v.X) + u',' + ShortestText(v.Y); };
  QString line = QStringLiteral("caromel");
  if (run.Seed) {
    char seed[16];
    // Eight digits padded with zeros, so a seed of 255 gives 0x000000ff: ten characters and the
    // end mark, within the 16 bytes.
    std::snprintf(seed, sizeof seed, "0x%08x", static_cast<unsigned>(*run.Seed));
    line += QStringLiteral(" --seed ") + QString::fromLatin1(seed);
  } else {
    line += QStringLiteral(" --start ") + pair(run.Start) + QStringLiteral(" --velocity ") +
            pair(run.Velocity);
  }
  line += QStringLiteral(" --steps %1 --model %2 --speed %3")
              .arg(run.Steps)
              .arg(QString::fromLatin1(ModelName(run.Model)))
              .arg(run.Speed);
  line += ViewFlags(run.View);
  if (run.Compare.With == TCompareWith::OtherModel) {
    line += QStringLiteral(" --compare models");
  } else if (run.Compare.With == TCompareWith::Run) {
    line += QStringLiteral(" --compare-start ") + pair(run.Compare.Start) +
            QStringLiteral(" --compare-velocity ") + pair(run.Compare.Velocity);
  }
  return line + QStringLiteral(" --run");
}
