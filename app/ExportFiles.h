#pragma once

// Files written from a run: the scene's picture as PNG, the path and its coverage as CSV. Every
// file goes through WriteFileSafely, so a failure leaves nothing behind and the old file as it
// was. Any thread.

#include <QImage>
#include <QString>
#include <span>
#include <vector>

#include "common/TVector2.h"

// Each returns an empty string, or a one-line reason naming the file.
QString WritePngFile(const QImage& picture, const QString& fileName);
QString WritePathCsvFile(std::span<const TVector2> path, const QString& fileName);
// How coverage grows along the path (FormatCoverageCsv).
QString WriteCoverageCsvFile(std::span<const TVector2> path, const QString& fileName);
