#pragma once

// Files written from a run: the scene's picture as PNG, the path and its coverage as CSV. Every
// file goes through WriteFileSafely, so a failure leaves nothing behind and the old file as it
// was. Any thread.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <vector>

#include "common/PointSource.h"
#include "common/TVector2.h"

// Each returns an empty string, or a one-line reason naming the file.
QString WritePngFile(const QImage& picture, const QString& fileName);
// Told on the writing thread after each piece of the path: points written so far, of total.
using TWriteProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// The path a piece of 65 536 points at a time (FormatPathCsv's text). A stop asked for is heard
// between pieces, within a few milliseconds, and until the file is put in place: the write then
// fails as any other would, leaving nothing behind, and the caller knows from its stop token
// that it was a stop.
QString WritePathCsvFile(const TPointSource& path, const QString& fileName,
                         const TWriteProgress& progress = {}, std::stop_token stop = {});
// How coverage grows along the path (FormatCoverageCsv).
// stopAsked, when given, is asked while the coverage is counted (see FormatCoverageCsv); a stop
// it reports must be a termination signal, which abandons the write.
QString WriteCoverageCsvFile(const TPointSource& path, const QString& fileName,
                             const std::function<bool()>& stopAsked = {});
