#pragma once

// How a message quotes a value the user gave (an option's, a run file's field): one short line,
// whatever the value holds.

#include <QString>

// A value as a message quotes it: control characters shown as '?', and cut to its first 60
// characters followed by "..." when longer, so that the message stays one short line.
QString QuotedValue(const QString& value);
