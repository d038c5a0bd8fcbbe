#include "app/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <system_error>

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("WriteFileSafely", text);
}

QString SystemText(int error) {
  return QString::fromLocal8Bit(std::generic_category().message(error));
}

// Writes straight to a file descriptor and keeps the errno of a write that failed: a buffered
// device would report a short write, or the failure only when flushed, without its cause.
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
    qint64 done = 0;
    while (done < size) {
      const ssize_t n = ::write(FDescriptor, data + done, static_cast<size_t>(size - done));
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

// The new file beside the target: closed and removed when it goes out of scope, unless it has
// been put in place.
class TNewFile {
 public:
  ~TNewFile() {
    if (Descriptor >= 0) ::close(Descriptor);
    if (!Path.isEmpty()) ::unlink(Path.constData());
  }

  // Creates a file no one else has, hidden, in the target's folder so that the rename stays
  // on one file system. Returns 0 or the errno.
  int Create(const QString& target) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QString name =
          QStringLiteral(".%1.%2.tmp")
              .arg(info.fileName(), QString::number(QRandomGenerator::global()->generate(), 36));
      const QByteArray path = QFile::encodeName(info.dir().filePath(name));
      Descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (Descriptor >= 0) {
        Path = path;
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  // Closes the descriptor; returns 0 or the errno. The descriptor is gone either way.
  int Close() {
    const int result = ::close(Descriptor);
    Descriptor = -1;
    return result == 0 ? 0 : errno;
  }

  // Renames the file over target; returns 0 or the errno.
  int PutInPlace(const QString& target) {
    if (::rename(Path.constData(), QFile::encodeName(target).constData()) != 0) return errno;
    Path.clear();
    return 0;
  }

  int Descriptor = -1;
  QByteArray Path;
};

// The file that is really replaced: a symbolic link's target, not the link.
QString ResolvedTarget(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.isSymLink()) return fileName;
  return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

}  // namespace

QString WriteFileSafely(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
  const QString shown = QDir::toNativeSeparators(fileName);
  const auto cannotWrite = [&](int error) {
    return Tr("Cannot write %1: %2").arg(shown, SystemText(error));
  };
  const auto writingFailed = [&](const QString& reason) {
    return Tr("Writing %1 failed: %2").arg(shown, reason);
  };

  const QString target = ResolvedTarget(fileName);
  struct stat existing {};
  const bool exists = ::stat(QFile::encodeName(target).constData(), &existing) == 0;
  // Found now rather than after all the data has been written only to fail the rename.
  if (exists && S_ISDIR(existing.st_mode)) return cannotWrite(EISDIR);

  TNewFile file;
  if (const int error = file.Create(target)) return cannotWrite(error);
  // The replacement keeps the permissions the user gave the file; where the file system cannot
  // store them, the new file's defaults stand, as for any new file there.
  if (exists) ::fchmod(file.Descriptor, existing.st_mode & 07777);

  TDescriptorDevice device(file.Descriptor);
  if (!write(device)) {
    return writingFailed(device.Error() ? SystemText(device.Error())
                                        : Tr("the data could not be prepared"));
  }
  // A full or failing disk often shows only here, when the data really reaches it.
  if (::fsync(file.Descriptor) != 0) return writingFailed(SystemText(errno));
  if (const int error = file.Close()) return writingFailed(SystemText(error));
  if (const int error = file.PutInPlace(target)) return cannotWrite(error);
  return {};
}
