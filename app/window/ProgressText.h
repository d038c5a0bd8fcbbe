#pragma once

// What a progress indication says under its text: the steps done of the total, the share and
// the time left, e.g. "412 of 1000001 (< 0.1 %), about 3 h 10 min left". Plain digits, the
// same in every language, so that the line reads the same in a test and on any desktop.

#include <QString>
#include <QtGlobal>

// elapsedSeconds: the time since the task started. The time left is estimated from the pace so
// far once a second has passed and a step is done; before that the line says it is being
// estimated. All steps done: "finishing".
QString ProgressLine(qint64 done, qint64 total, double elapsedSeconds);

// A duration for the user, rounded up to what its size makes worth saying: "45 s",
// "12 min 5 s", "3 h 10 min".
QString DurationText(double seconds);
