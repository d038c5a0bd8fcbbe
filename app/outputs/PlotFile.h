#pragma once

// The coverage plot of a whole run on its own, for a paper or a slide: both models of the run's
// start and velocity from step 1 to its last, with axes, legend and the values at the last
// step, painted by the same code as the scene's plot. An SVG file is a vector drawing (Qt SVG,
// the texts as text); a PNG the plot's picture at twice its logical size. Any thread; needs no
// display.

#include <QString>
#include <QStringList>

#include "sim/Coverage.h"

class TReplay;

// The file name extensions a plot file may have, lower case, without the dot: svg, png.
QStringList CoveragePlotExtensions();

// The first visits of each model over the whole of replay's run: its own from its path, the
// other model's made afresh.
struct TBothModels {
  TFirstVisits Stepped;
  TFirstVisits Exact;
};
TBothModels BothModelsOfRun(const TReplay& replay);

// Writes the plot of replay's run to fileName (.svg or .png, by its extension, any case)
// through WriteFileSafely, in the light theme's colours when light, with the run's caption
// (RunCaption) under it; an SVG also names the run in its title and description. Returns an
// empty string, or a one-line reason naming the file.
QString WriteCoveragePlotFile(const TReplay& replay, const QString& fileName, bool light = false);
