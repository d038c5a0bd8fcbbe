#pragma once

// Run files (.caromel): one run (a TRunRecord) as a small, indented JSON object that a person
// can read and edit, written and read through Qt's JSON classes.
//
//   "format": "caromel-run", "version": 1,
//   "start": [X, Y], "velocity": [VX, VY]   each coordinate a number, bit for bit
//   "steps": N, "model": "stepped" | "exact",
//   "speed": S, "seed": N (a drawn run only),
//   "view": {"trace", "density", "plot", "square", "markBall": true | false},
//   "cursor": N, "paused": true | false
//
// Numbers are written in the shortest form that reads back as the same double. The one double
// a JSON number cannot carry through Qt's classes is negative zero (written and read as 0): a
// coordinate that is -0 is written as the string "-0", and any coordinate may be a string
// holding a decimal number. What makes the path (start, velocity, steps, model) must be there;
// what is missing of the rest takes the program's defaults (speed 100, the trace view, cursor
// 0, running). Unknown fields are ignored; a newer version is refused.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/runs/RunRecord.h"

inline constexpr char KRunFileFormat[] = "caromel-run";
inline constexpr int KRunFileVersion = 1;
// A run file is a few hundred bytes; anything far larger is not one and is not read whole.
inline constexpr std::int64_t KRunFileMaxBytes = 1 << 20;

// The file's text for run, UTF-8, ending in a newline.
QByteArray RunFileBytes(const TRunRecord& run);

// Writes run to path through WriteFileSafely: the file is wholly written or left as it was.
// Returns an empty string, or WriteFileSafely's one-line message naming the file.
QString WriteRunFile(const QString& path, const TRunRecord& run);

// A run read from a file: the run, or else the problem, one line naming the file and the
// field at fault, e.g. lesson.caromel: "velocity" must hold two numbers within -0.01 and 0.01,
// not [0.5,0].
struct TRunFileResult {
  std::optional<TRunRecord> Run;
  QString Problem;
};

// Reads the run from a file's text; nameForMessages is how messages name the file.
TRunFileResult ParseRunFile(const QByteArray& bytes, const QString& nameForMessages);

// Reads the run file at path (as DecodeFileName gives it); messages name the file as path is
// written. Only a regular file of at most KRunFileMaxBytes is read; a folder, a device or a
// FIFO is refused without waiting on it.
TRunFileResult ReadRunFile(const QString& path);
