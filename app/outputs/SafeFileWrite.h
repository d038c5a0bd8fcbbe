#pragma once

// Writing a file so that it is either wholly replaced or left exactly as it was, and so that a
// failure says why in the system's own words ("No space left on device").

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

// Writes fileName through write(), which returns false when it could not produce or write its
// data. The data goes to a new file beside the target, which is synced to disk, closed and then
// renamed over the target (a target that does not exist yet is made by giving the new file its
// name); an existing target's permissions carry over, and a symbolic link is
// followed and its target replaced (links that loop, or run deeper than the system follows,
// are refused with ELOOP's text). Only a regular file is replaced: a device, FIFO, socket or
// other special file is refused and left as it is. Any name the file system allows works, up
// to its longest, and the name's bytes are those DecodeFileName took it from (FileNames.h); a
// message shows it with ShownFileName. The device passed to write() is unbuffered and cannot
// seek.
//
// The new file has no name until its data is complete, where the file system allows it, so
// that nothing is left behind even if the program is killed; elsewhere it is a short hidden
// file in the target's folder. In an append-only folder, where a name once made cannot be
// removed, only a new file with no name of its own yet is written ("Operation not permitted"
// otherwise). Once a termination signal has been received (see TTerminationSignals), nothing
// is started, the device's writes fail and the write is abandoned, up to the moment the file
// is put in place.
//
// Returns an empty string on success, else a one-line message naming the file:
//   "Cannot write <file>: <cause>"       the new file could not be created or put in place, or
//                                        the target is not a regular file;
//   "Writing <file> failed: <cause>"     the data could not be written, synced or closed, or
//                                        the program was asked to end ("interrupted").
// On every failure, an exception from write() included (it is passed on), the new file is
// removed and the target is left untouched. A stop asked for on stop (from any thread) up to the
// moment the file is put in place abandons it as a failure would ("cancelled"); write() is to
// heed it while it writes.
QString WriteFileSafely(const QString& fileName, const std::function<bool(QIODevice&)>& write,
                        std::stop_token stop = {});

// The same for a writer that reports a failed write in its own way, such as a picture library
// printing to stderr: encode() writes to memory, which cannot fail, and the bytes then go to
// the file as above. encode() returning false is "the data could not be prepared".
QString WriteEncodedFileSafely(const QString& fileName,
                               const std::function<bool(QIODevice&)>& encode);

// Several files of one command put in place together, all or none. While a batch is open,
// WriteFileSafely (any thread) does everything up to the last step: the new file is written,
// synced and kept, still without the target's name, and the call returns success. Commit then
// puts every kept file in place, in the order they were written; a batch closed without
// Commit, or whose Commit fails, removes them all, so that a failure or a termination signal
// anywhere before the end replaces none of the targets and leaves nothing behind.
//
// Commit first gives every new file a short hidden name beside its target (a failure there
// still replaces nothing), then renames them over their targets one after another, each
// exchanging places with the old file, and last removes the old files. A rename that fails
// exchanges the ones before it back, so that each target is old again. The one window left is a
// crash of the whole program or the machine during those renames: some targets are then new,
// the others old, and an old file may be left under its hidden name. A new file in an
// append-only folder (where a hidden name could not be removed) is given its target's name
// directly during the renames and cannot be taken back.
//
// One batch at a time, opened and committed on one thread.
class TOutputBatch {
 public:
  TOutputBatch();
  ~TOutputBatch();
  TOutputBatch(const TOutputBatch&) = delete;
  TOutputBatch& operator=(const TOutputBatch&) = delete;

  // Puts the kept files in place as above. Returns an empty string, or the message of the
  // first failure in WriteFileSafely's words; a termination signal received before the renames
  // begin is "Writing <first file> failed: interrupted". The batch is closed either way.
  QString Commit();

  struct TKept;

 private:
  std::vector<std::unique_ptr<TKept>> FKept;
  std::mutex FMutex;
  friend QString WriteFileSafely(const QString&, const std::function<bool(QIODevice&)>&,
                                 std::stop_token);
};

// The reason a file could not be written to fileName, found before any work: its symbolic
// links loop or are too deep ("Cannot write <file>: Too many levels of symbolic links"). Empty
// when nothing is known to stand in the way.
QString OutputPathProblem(const QString& fileName);

// For tests: true makes WriteFileSafely always use a named new file, as on a file system that
// cannot make an unnamed one. Not thread-safe; the default is false.
void UseNamedNewFilesForTesting(bool named);
