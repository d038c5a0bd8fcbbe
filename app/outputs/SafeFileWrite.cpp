#include "app/outputs/SafeFileWrite.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <system_error>
#include <utility>

#include "app/outputs/FileNames.h"
#include "app/startup/TerminationSignals.h"

namespace {

bool GNamedNewFilesOnly = false;

QString Tr(const char* text) {
  return QCoreApplication::translate("WriteFileSafely", text);
}

QString SystemText(int error) {
  return QString::fromLocal8Bit(std::generic_category().message(error));
}

// Writes straight to a file descriptor and keeps the errno of a write that failed: a buffered
// device would report a short write, or the failure only when flushed, without its cause. Large
// data goes in chunks so that a termination signal stops it within one chunk's time.
class TDescriptorDevice : public QIODevice {
 public:
  explicit TDescriptorDevice(int descriptor) : FDescriptor(descriptor) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }

  bool isSequential() const override { return true; }
  int Error() const { return FError; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }

  qint64 writeData(const char* data, qint64 size) override {
    constexpr qint64 KChunk = 1 << 20;
    qint64 done = 0;
    while (done < size) {
      if (TTerminationSignals::Received()) {
        setErrorString(Tr("interrupted"));
        return -1;
      }
      const qint64 chunk = std::min(size - done, KChunk);
      const ssize_t n = ::write(FDescriptor, data + done, static_cast<size_t>(chunk));
      if (n < 0) {
        if (errno == EINTR) continue;
        FError = errno;
        setErrorString(SystemText(FError));
        return -1;
      }
      done += n;
    }
    return done;
  }

 private:
  int FDescriptor;
  int FError = 0;
};

// The file systems without unnamed files say so in these ways (a kernel that predates them
// takes the flag for a directory open).
bool UnnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The folder part of a path, as the file system takes it.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  return slash == 0 ? QByteArray("/") : path.left(slash);
}

// In an append-only folder (chattr +a) a name, once made, can be neither removed nor renamed:
// a named new file would stay there for good, and an existing file cannot be replaced.
bool AppendOnly(const QByteArray& folder) {
  const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  int flags = 0;
  const bool appendOnly =
      ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
  ::close(descriptor);
  return appendOnly;
}

// The new file beside the target: closed and removed when it goes out of scope, unless it has
// been put in place. Where the file system allows, it has no name (and so leaves nothing behind
// whatever happens to the program) until its data is complete; a new target is then made by
// giving it the target's name, an existing one replaced by giving it a short hidden name and
// renaming that. Otherwise it is a short hidden file from the start. Short, so that a target
// whose name is as long as the file system allows still has room beside it.
class TNewFile {
 public:
  TNewFile() = default;
  TNewFile(TNewFile&& other) noexcept
      : Descriptor(std::exchange(other.Descriptor, -1)),
        FFolder(std::move(other.FFolder)),
        FPath(std::exchange(other.FPath, {})),
        FNamedAsTarget(other.FNamedAsTarget) {}
  TNewFile& operator=(TNewFile&&) = delete;
  ~TNewFile() {
    if (Descriptor >= 0) ::close(Descriptor);
    if (!FPath.isEmpty()) ::unlink(FPath.constData());
  }

  // Creates the file in folder, the target's, so that the rename stays on one file system; a
  // named file only when allowed. Returns 0 or the errno.
  int Create(const QByteArray& folder, bool namedAllowed) {
    FFolder = folder;
    if (!GNamedNewFilesOnly) {
      Descriptor = ::open(FFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      if (Descriptor >= 0) return 0;
      if (!UnnamedFilesUnsupported(errno)) return errno;
    }
    if (!namedAllowed) return EPERM;
    return WithUniqueName([this](const QByteArray& path) {
      Descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return Descriptor >= 0 ? 0 : errno;
    });
  }

  // Gives an unnamed file a name: target's own when there is no such file yet, else a hidden
  // one for the rename. A named file keeps its own. Returns 0 or the errno.
  int Name(const QByteArray& target, bool targetExists) {
    if (!FPath.isEmpty()) return 0;
    if (!targetExists) {
      const int error = Link(target);
      if (error == 0) {
        // Still removed should closing it fail: the name is this file's, made just now.
        FPath = target;
        FNamedAsTarget = true;
      }
      // Someone made the target meanwhile: it is replaced as any existing file is.
      if (error != EEXIST) return error;
    }
    return WithUniqueName([this](const QByteArray& path) { return Link(path); });
  }

  // Gives an unnamed file a short hidden name beside the target, never the target's own.
  // Returns 0 or the errno.
  int NameHidden() {
    if (!FPath.isEmpty()) return 0;
    return WithUniqueName([this](const QByteArray& path) { return Link(path); });
  }
  // Gives an unnamed file the target's own name, which must not be taken. Returns 0 or the errno.
  int NameAsTarget(const QByteArray& target) {
    const int error = Link(target);
    if (error == 0) {
      FPath = target;
      FNamedAsTarget = true;
    }
    return error;
  }
  bool Named() const { return !FPath.isEmpty(); }
  const QByteArray& Path() const { return FPath; }
  // The file is in place (or in someone's hands): nothing to remove any more.
  void Forget() { FPath.clear(); }

  // Closes the descriptor; returns 0 or the errno. The descriptor is gone either way.
  int Close() {
    if (Descriptor < 0) return 0;
    const int result = ::close(Descriptor);
    Descriptor = -1;
    return result == 0 ? 0 : errno;
  }

  // Renames the named file over target unless it already has its name; returns 0 or the
  // errno.
  int PutInPlace(const QByteArray& target) {
    if (!FNamedAsTarget && ::rename(FPath.constData(), target.constData()) != 0) return errno;
    FPath.clear();
    return 0;
  }

  int Descriptor = -1;

 private:
  // Tries make() on fresh hidden names in the folder until one is not taken; keeps the name
  // that worked. Returns 0 or the errno.
  template <typename Make>
  int WithUniqueName(const Make& make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QByteArray path =
          FFolder + "/.caromel-" +
          QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
      const int error = make(path);
      if (error == 0) FPath = path;
      if (error != EEXIST) return error;
    }
    return EEXIST;
  }

  int Link(const QByteArray& path) const {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(Descriptor);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return errno;
    // Without /proc the descriptor itself is linked, where the process is allowed to.
    return ::linkat(Descriptor, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
  }

  QByteArray FFolder;
  QByteArray FPath;             // empty while the file has no name
  bool FNamedAsTarget = false;  // FPath is the target itself
};

std::atomic<TOutputBatch*> GBatch{nullptr};

QString CannotWrite(const QString& shown, int error) {
  return Tr("Cannot write %1: %2").arg(shown, SystemText(error));
}

// renameat2 as the C library may not offer it.
int Rename2(const QByteArray& from, const QByteArray& to, unsigned flags) {
  return static_cast<int>(
      ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags));
}

}  // namespace

struct TOutputBatch::TKept {
  TNewFile File;
  QByteArray Target;
  QString Shown;
  bool AppendOnly = false;
  bool Exchanged = false;  // put in place; the old file now has File's hidden name
  bool Placed = false;     // put in place where there was no file
};

TOutputBatch::TOutputBatch() {
  [[maybe_unused]] TOutputBatch* const before = GBatch.exchange(this);
  assert(before == nullptr);
}

TOutputBatch::~TOutputBatch() {
  GBatch.store(nullptr);
}

QString TOutputBatch::Commit() {
  GBatch.store(nullptr);
  const std::lock_guard lock(FMutex);
  if (FKept.empty()) return {};
  if (TTerminationSignals::Received()) {
    return Tr("Writing %1 failed: %2").arg(FKept.front()->Shown, Tr("interrupted"));
  }
  // Every new file named and closed first: a failure here replaces nothing.
  for (const std::unique_ptr<TKept>& kept : FKept) {
    // A new file in an append-only folder stays unnamed and open until it takes its target's.
    if (kept->AppendOnly) continue;
    if (const int error = kept->File.NameHidden()) return CannotWrite(kept->Shown, error);
    if (const int error = kept->File.Close()) {
      return Tr("Writing %1 failed: %2").arg(kept->Shown, SystemText(error));
    }
  }
  // The renames: the one stretch where a crash leaves some targets new and some old.
  const auto putInPlace = [](TKept& kept) {
    if (kept.AppendOnly) {
      if (const int error = kept.File.NameAsTarget(kept.Target)) return error;
      kept.Placed = true;
      return kept.File.Close();
    }
    const QByteArray& from = kept.File.Path();
    // Only a regular file is replaced, as when the file was written: an exchange would as
    // happily swap in a folder made meanwhile.
    struct stat now {};
    if (::lstat(kept.Target.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
      return S_ISDIR(now.st_mode) ? EISDIR : EEXIST;
    }
    if (Rename2(from, kept.Target, RENAME_EXCHANGE) == 0) {
      kept.Exchanged = true;
      return 0;
    }
    if (errno == ENOENT && Rename2(from, kept.Target, RENAME_NOREPLACE) == 0) {
      kept.Placed = true;
      kept.File.Forget();
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without exchange: a plain rename, which cannot be taken back.
    if (::rename(from.constData(), kept.Target.constData()) != 0) return errno;
    kept.File.Forget();
    return 0;
  };
  for (std::size_t i = 0; i < FKept.size(); ++i) {
    if (const int error = putInPlace(*FKept[i])) {
      for (std::size_t j = i; j-- > 0;) {
        TKept& back = *FKept[j];
        if (back.Exchanged) {
          Rename2(back.File.Path(), back.Target, RENAME_EXCHANGE);
        } else if (back.Placed && !back.AppendOnly) {
          ::unlink(back.Target.constData());
        }
      }
      return CannotWrite(FKept[i]->Shown, error);
    }
  }
  // The old files, now under the hidden names, go when the kept files are dropped; a new
  // file placed under the target's own name stays.
  for (const std::unique_ptr<TKept>& kept : FKept) {
    if (kept->Placed) kept->File.Forget();
  }
  FKept.clear();
  return {};
}

QString OutputPathProblem(const QString& fileName) {
  int error = 0;
  FollowLinks(EncodeFileName(fileName), error);
  return error ? CannotWrite(ShownFileName(fileName), error) : QString();
}

QString WriteFileSafely(const QString& fileName, const std::function<bool(QIODevice&)>& write,
                        std::stop_token stop) {
  const QString shown = ShownFileName(fileName);
  const auto cannotWrite = [&](const QString& reason) {
    return Tr("Cannot write %1: %2").arg(shown, reason);
  };
  const auto writingFailed = [&](const QString& reason) {
    return Tr("Writing %1 failed: %2").arg(shown, reason);
  };
  const auto interrupted = [&] { return writingFailed(Tr("interrupted")); };
  if (TTerminationSignals::Received()) return interrupted();

  // The file that is really replaced: a symbolic link's target, not the link.
  int linkError = 0;
  const QByteArray target = FollowLinks(EncodeFileName(fileName), linkError);
  // A loop of links would otherwise be taken for a missing file and replaced by a plain one.
  if (linkError) return cannotWrite(SystemText(linkError));
  struct stat existing {};
  const bool exists = ::stat(target.constData(), &existing) == 0;
  // Found now rather than after all the data has been written only to fail the rename. A
  // device, FIFO or socket would be replaced by a plain file, losing what the node stands for.
  if (exists && S_ISDIR(existing.st_mode)) return cannotWrite(SystemText(EISDIR));
  if (exists && !S_ISREG(existing.st_mode)) return cannotWrite(Tr("it is not a regular file"));
  const QByteArray folder = FolderOf(target);
  const bool appendOnly = AppendOnly(folder);
  if (exists && appendOnly) return cannotWrite(SystemText(EPERM));

  TNewFile file;
  if (const int error = file.Create(folder, !appendOnly)) return cannotWrite(SystemText(error));
  // The replacement keeps the permissions the user gave the file; where the file system cannot
  // store them, the new file's defaults stand, as for any new file there.
  if (exists) ::fchmod(file.Descriptor, existing.st_mode & 07777);

  TDescriptorDevice device(file.Descriptor);
  const bool written = write(device);
  // Checked even when write() claims success: it may have ignored a refused write.
  if (TTerminationSignals::Received()) return interrupted();
  if (!written) {
    return writingFailed(device.Error() ? SystemText(device.Error())
                                        : Tr("the data could not be prepared"));
  }
  // A full or failing disk often shows only here, when the data really reaches it.
  if (::fsync(file.Descriptor) != 0) return writingFailed(SystemText(errno));
  // The last moment to give up: after this the target is replaced. Syncing a large file can
  // take seconds, and a user who cancels meanwhile must not find it in place.
  if (TTerminationSignals::Received()) return interrupted();
  if (stop.stop_requested()) return writingFailed(Tr("cancelled"));
  if (TOutputBatch* const batch = GBatch.load()) {
    auto kept = std::make_unique<TOutputBatch::TKept>(
        TOutputBatch::TKept{.File = std::move(file), .Target = target, .Shown = shown,
                            .AppendOnly = appendOnly});
    const std::lock_guard lock(batch->FMutex);
    batch->FKept.push_back(std::move(kept));
    return {};
  }
  if (const int error = file.Name(target, exists)) return cannotWrite(SystemText(error));
  if (const int error = file.Close()) return writingFailed(SystemText(error));
  if (const int error = file.PutInPlace(target)) return cannotWrite(SystemText(error));
  return {};
}

QString WriteEncodedFileSafely(const QString& fileName,
                               const std::function<bool(QIODevice&)>& encode) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const bool encoded = encode(buffer);
  buffer.close();
  return WriteFileSafely(
      fileName, [&](QIODevice& device) { return encoded && device.write(bytes) == bytes.size(); });
}

void UseNamedNewFilesForTesting(bool named) {
  GNamedNewFilesOnly = named;
}
