#pragma once

// Writing a file so that it is either wholly replaced or left exactly as it was, and so that a
// failure says why in the system's own words ("No space left on device").

#include <QIODevice>
#include <QString>
#include <functional>

// Writes fileName through write(), which returns false when it could not produce or write its
// data. The data goes to a new file beside the target, which is synced to disk, closed and then
// renamed over the target; an existing target's permissions carry over, and a symbolic link is
// followed and its target replaced. Only a regular file is replaced: a device, FIFO, socket or
// other special file is refused and left as it is. Any name the file system allows works, up
// to its longest. The device passed to write() is unbuffered and cannot seek.
//
// The new file has no name until its data is complete, where the file system allows it, so
// that nothing is left behind even if the program is killed; elsewhere it is a short hidden
// file in the target's folder. Once a termination signal has been received (see
// TTerminationSignals), the device's writes fail and the write is abandoned.
//
// Returns an empty string on success, else a one-line message naming the file:
//   "Cannot write <file>: <cause>"       the new file could not be created or put in place, or
//                                        the target is not a regular file;
//   "Writing <file> failed: <cause>"     the data could not be written, synced or closed, or
//                                        the program was asked to end ("interrupted").
// On every failure, an exception from write() included (it is passed on), the new file is
// removed and the target is left untouched.
QString WriteFileSafely(const QString& fileName, const std::function<bool(QIODevice&)>& write);

// For tests: true makes WriteFileSafely always use a named new file, as on a file system that
// cannot make an unnamed one. Not thread-safe; the default is false.
void UseNamedNewFilesForTesting(bool named);
