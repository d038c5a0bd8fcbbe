#pragma once

// Writing a file so that it is either wholly replaced or left exactly as it was, and so that a
// failure says why in the system's own words ("No space left on device").

#include <QIODevice>
#include <QString>
#include <functional>

// Writes fileName through write(), which returns false when it could not produce or write its
// data. The data goes to a new file beside the target, which is synced to disk, closed and then
// renamed over the target; an existing target's permissions carry over, and a symbolic link is
// followed and its target replaced. The device passed to write() is unbuffered and cannot seek.
//
// Returns an empty string on success, else a one-line message naming the file:
//   "Cannot write <file>: <cause>"       the new file could not be created or put in place;
//   "Writing <file> failed: <cause>"     the data could not be written, synced or closed.
// On every failure, an exception from write() included (it is passed on), the new file is
// removed and the target is left untouched.
QString WriteFileSafely(const QString& fileName, const std::function<bool(QIODevice&)>& write);
