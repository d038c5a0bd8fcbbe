#pragma once

// Writing what a run shows to files: the picture as PNG, the path as CSV, and (from the
// command line) all of them from one run without a window. Every file goes through
// WriteFileSafely, so a failure leaves nothing behind and the old file as it was.

#include <QImage>
#include <QString>
#include <vector>

#include "common/TVector2.h"

struct TCommandLine;

// Each returns an empty string, or a one-line reason naming the file.
QString WritePngFile(const QImage& picture, const QString& fileName);
QString WritePathCsvFile(const std::vector<TVector2>& path, const QString& fileName);

// The command line's outputs (--picture, --video, --csv) from one run drawn as the options
// say, on Qt's offscreen platform: no display is needed. Returns the exit status: 0 when every
// file was written, 1 when one could not be (a line on stderr says which and why; files written
// before it stay).
int WriteRunOutputs(const TCommandLine& options, const char* programPath);
