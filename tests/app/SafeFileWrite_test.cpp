/*
 * Runs WriteFileSafely on real files in a temporary folder and checks two things: the returned
 * text, empty on success, and what the folder holds afterwards. The content comes from a callback
 * that writes to the device it is given and returns false to give up; Bytes builds the usual one.
 * Tests that need a full or read-only disk mount over the folder and are skipped where that is not
 * allowed. The parameterised fixtures build on the same base to repeat a test over bad targets,
 * special files and both kinds of new file.
 */
#include "app/outputs/SafeFileWrite.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/app/PrivateMounts.h"

namespace {


// GoogleTest makes a new fixture object for each test, so each one starts with its own empty
// folder and no mounts.
class SafeFileWrite : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the mounts are gone by the time QTemporaryDir
  // removes the folder. MNT_DETACH lets the unmount succeed even while something still uses the
  // mount.
  void TearDown() override {
    for (const QByteArray& point : mounted) ::umount2(point.constData(), MNT_DETACH);
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  // Hidden entries must be listed: a new file's name starts with a dot, so one left behind would
  // otherwise go unnoticed.
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // ASSERT_ macros need a void function and leave only this one; after a failure here the calling
  // test still goes on.
  void Put(const QString& name, const QByteArray& content) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
  }

  // The marker tells a file that cannot be opened from one that is empty.
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // The test folder becomes a 1 MB tmpfs, or a read-only view of itself. Returns false, with
  // skipReason saying why, where the test may not mount.
  bool MountSmallDisk() { return Mount("tmpfs", "tmpfs", 0, "size=1m"); }
  // Takes two steps because Linux ignores the read-only flag when a bind mount is first made; only
  // the remount applies it. If the bind fails, the remount is not tried and skipReason keeps the
  // first cause.
  bool MakeReadOnly() {
    return Mount(QFile::encodeName(dir.path()).constData(), nullptr, MS_BIND, nullptr) &&
           Mount(nullptr, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  }

  QTemporaryDir dir;
  std::string skipReason;

 private:
  bool Mount(const char* source, const char* type, unsigned long flags, const char* options) {
    skipReason = PrivateMountsUnavailable();
    if (!skipReason.empty()) return false;
    const QByteArray point = QFile::encodeName(dir.path());
    if (::mount(source, point.constData(), type, flags, options) != 0) {
      skipReason = std::string("mount: ") + std::strerror(errno);
      return false;
    }
    // A remount changes the mount already there and adds none, so recording it would unmount the
    // same point twice.
    if (!(flags & MS_REMOUNT)) mounted << point;
    return true;
  }

  QList<QByteArray> mounted;
};

// Writes count bytes in blocks, as the path export and the picture writer do.
std::function<bool(QIODevice&)> Bytes(qint64 count, char fill = 'x') {
  // Both values are captured by copy, since the function is called after Bytes has returned. The
  // last block is cut to what remains: 100 KB goes out as 64 KB and then 36 KB. A short write ends
  // it with false.
  return [count, fill](QIODevice& device) {
    const QByteArray block(64 * 1024, fill);
    for (qint64 done = 0; done < count; done += block.size()) {
      const qint64 n = std::min<qint64>(block.size(), count - done);
      if (device.write(block.constData(), n) != n) return false;
    }
    return true;
  };
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the test
// body. The mount is tried first, so skipReason is already set when the message is built.
#define SKIP_UNLESS(mounted) \
  if (!(mounted)) GTEST_SKIP() << "cannot mount here, needs root: " << skipReason

TEST_F(SafeFileWrite, FullDiskNamesTheCauseAndLeavesTheOldFile) {
  SKIP_UNLESS(MountSmallDisk());
  // Put after mounting, because the tmpfs hides whatever the folder held before.
  Put("path.csv", "old");
  // Twice the disk's size, so space runs out partway. The message must give the system's cause,
  // not the one for a writer that gives up by itself.
  const QString error = WriteFileSafely(Path("path.csv"), Bytes(2 * 1024 * 1024));
  EXPECT_EQ(error, QStringLiteral("Writing %1 failed: No space left on device")
                       .arg(QDir::toNativeSeparators(Path("path.csv"))));
  EXPECT_EQ(Files(), QStringList{"path.csv"});
  EXPECT_EQ(Read("path.csv"), "old");

  // The space is free again: nothing of the failed attempt is left taking it.
  EXPECT_EQ(WriteFileSafely(Path("path.csv"), Bytes(900 * 1024)), QString());
  // 900 KB fits on the 1024 KB disk only if less than 124 KB is still taken, so a leftover part of
  // the failed attempt would show here.
  EXPECT_EQ(QFileInfo(Path("path.csv")).size(), 900 * 1024);
}

TEST_F(SafeFileWrite, ReadOnlyFileSystemKeepsTheExistingFile) {
  // The old file has to exist before the folder turns read-only.
  Put("old.csv", "keep me");
  SKIP_UNLESS(MakeReadOnly());
  EXPECT_EQ(WriteFileSafely(Path("old.csv"), Bytes(10)),
            QStringLiteral("Cannot write %1: Read-only file system")
                .arg(QDir::toNativeSeparators(Path("old.csv"))));
  EXPECT_EQ(Files(), QStringList{"old.csv"});
  EXPECT_EQ(Read("old.csv"), "keep me");
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. In the message, %1 stands for the target's full path.
struct FailureCase {
  const char* name;
  const char* target;  // inside the test folder
  const char* message;
};

class SafeFileWriteFailures : public SafeFileWrite,
                              public ::testing::WithParamInterface<FailureCase> {};

// The listing is taken after the two obstacles are made, so comparing it later also shows that no
// parent folder was created for no/such/x.csv. The folder "taken" is looked into separately, as
// Files does not descend.
TEST_P(SafeFileWriteFailures, SayWhyAndLeaveNothingBehind) {
  const FailureCase& c = GetParam();
  QDir(dir.path()).mkdir("taken");
  Put("plain", "");
  const QStringList before = Files();
  EXPECT_EQ(WriteFileSafely(Path(c.target), Bytes(100)),
            QString::fromUtf8(c.message).arg(QDir::toNativeSeparators(Path(c.target))));
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(QDir(Path("taken")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SafeFileWriteFailures,
    ::testing::Values(
        FailureCase{"missingFolder", "no/such/x.csv", "Cannot write %1: No such file or directory"},
        FailureCase{"folderInTheWay", "taken", "Cannot write %1: Is a directory"},
        FailureCase{"fileAsFolder", "plain/x.csv", "Cannot write %1: Not a directory"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SafeFileWrite, WriterThatGivesUpOrThrowsLeavesTheOldFile) {
  Put("scene.png", "old");
  EXPECT_EQ(WriteFileSafely(Path("scene.png"), [](QIODevice&) { return false; }),
            QStringLiteral("Writing %1 failed: the data could not be prepared")
                .arg(QDir::toNativeSeparators(Path("scene.png"))));
  EXPECT_THROW(WriteFileSafely(Path("scene.png"),
                               [](QIODevice& device) -> bool {
                                 // Some data is written first so that there is a partial file to
                                 // clean up while the exception passes through to the caller.
                                 device.write("partial");
                                 throw std::runtime_error("out of something");
                               }),
               std::runtime_error);
  EXPECT_EQ(Files(), QStringList{"scene.png"});
  EXPECT_EQ(Read("scene.png"), "old");
}

TEST_F(SafeFileWrite, ReplacesTheFileKeepingItsPermissions) {
  // Longer than the three new bytes, so writing over it without shortening it would leave a
  // visible tail.
  Put("path.csv", "old and longer than the new");
  ASSERT_TRUE(QFile::setPermissions(
      Path("path.csv"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  EXPECT_EQ(WriteFileSafely(Path("path.csv"), Bytes(3, 'n')), QString());
  EXPECT_EQ(Read("path.csv"), "nnn");
  EXPECT_EQ(Files(), QStringList{"path.csv"});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path("path.csv")).constData(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
  // Owner read and write plus group read is 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SafeFileWrite, ThroughALinkReplacesItsTargetAndKeepsTheLink) {
  QDir(dir.path()).mkdir("real");
  Put("real/path.csv", "old");
  ASSERT_TRUE(QFile::link(Path("real/path.csv"), Path("link.csv")));
  EXPECT_EQ(WriteFileSafely(Path("link.csv"), Bytes(2, 'n')), QString());
  EXPECT_TRUE(QFileInfo(Path("link.csv")).isSymLink());
  EXPECT_EQ(Read("real/path.csv"), "nn");
  // The target's own folder is listed too, since a new file could be left there instead of beside
  // the link.
  EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"path.csv"});
}

// Makers of special files: 0 or the errno.
int MakeFifo(const char* path) {
  return ::mkfifo(path, 0644) == 0 ? 0 : errno;
}

// Device 1, 3 is the null device on Linux. Making it usually takes privileges, and the EPERM given
// without them skips the test.
int MakeNullDevice(const char* path) {
  return ::mknod(path, S_IFCHR | 0666, makedev(1, 3)) == 0 ? 0 : errno;
}

int MakeSocket(const char* path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return errno;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  // Binding creates the socket's file, which stays after the descriptor is closed. The errno is
  // saved first because close may change it.
  const int error =
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

struct SpecialCase {
  const char* name;
  int (*make)(const char* path);
  bool throughLink;
};

class SafeFileWriteSpecialFiles : public SafeFileWrite,
                                  public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SafeFileWriteSpecialFiles, AreRefusedAndKept) {
  const SpecialCase& c = GetParam();
  const QByteArray node = QFile::encodeName(Path("node"));
  if (const int error = c.make(node.constData())) {
    // Only a lack of permission skips the test; any other error means the node could not be set up
    // and fails it.
    if (error == EPERM) {
      GTEST_SKIP() << "may not make this node here: " << std::strerror(error);
    }
    FAIL() << std::strerror(error);
  }
  struct stat before {};
  ASSERT_EQ(::lstat(node.constData(), &before), 0);
  if (c.throughLink) {
    ASSERT_TRUE(QFile::link(Path("node"), Path("link")));
  }
  const QStringList files = Files();
  const QString target = Path(c.throughLink ? "link" : "node");

  // The refusal has to come before an ordinary open for writing, which on a fifo without a reader
  // would wait forever.
  EXPECT_EQ(WriteFileSafely(target, Bytes(100)),
            QStringLiteral("Cannot write %1: it is not a regular file")
                .arg(QDir::toNativeSeparators(target)));
  EXPECT_EQ(Files(), files);
  struct stat after {};
  ASSERT_EQ(::lstat(node.constData(), &after), 0);
  // QDir lists fifos, sockets and devices only when asked for system files, so the node is checked
  // by itself. The same inode, mode and device number show that it was neither replaced nor
  // changed.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

INSTANTIATE_TEST_SUITE_P(Table, SafeFileWriteSpecialFiles,
                         ::testing::Values(SpecialCase{"fifo", MakeFifo, false},
                                           SpecialCase{"fifoThroughLink", MakeFifo, true},
                                           SpecialCase{"characterDevice", MakeNullDevice, false},
                                           SpecialCase{"socket", MakeSocket, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Each test runs with the new file unnamed (where the file system has such files) and named (as
// where it has not).
class SafeFileWriteEachNewFile : public SafeFileWrite, public ::testing::WithParamInterface<bool> {
 protected:
  // The choice is not held in the fixture and would outlast the test, so TearDown sets it back to
  // false. TearDown must also call the base version, or mounts would stay.
  void SetUp() override { UseNamedNewFilesForTesting(GetParam()); }
  void TearDown() override {
    UseNamedNewFilesForTesting(false);
    SafeFileWrite::TearDown();
  }

  // Writes n bytes while noting the folder's other entries, those the write makes.
  std::function<bool(QIODevice&)> BytesNotingNewEntries(qint64 n, const QString& target) {
    // The folder is listed when the writer is called, while the new file is open but has not yet
    // taken the target's name. On a first write the target is not there and removing it from the
    // list does nothing.
    return [this, n, target](QIODevice& device) {
      newEntries = Files();
      newEntries.removeAll(target);
      return Bytes(n)(device);
    };
  }

  QStringList newEntries;
};

TEST_P(SafeFileWriteEachNewFile, LongestNameIsWrittenAndReplaced) {
  // 255 is the longest name common Linux file systems take, so a new file named by adding to the
  // target's name could not be created.
  const QString name(255, u'n');
  EXPECT_EQ(WriteFileSafely(Path(name), BytesNotingNewEntries(5, name)), QString());
  if (GetParam()) {
    ASSERT_EQ(newEntries.size(), 1);
    EXPECT_TRUE(newEntries[0].startsWith(".caromel-")) << newEntries[0].toStdString();
  } else {
    EXPECT_EQ(newEntries, QStringList());
  }
  EXPECT_EQ(Read(name), "xxxxx");

  ASSERT_TRUE(QFile::setPermissions(Path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  EXPECT_EQ(WriteFileSafely(Path(name), Bytes(2, 'r')), QString());
  EXPECT_EQ(Read(name), "rr");
  EXPECT_EQ(Files(), QStringList{name});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path(name)).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_P(SafeFileWriteEachNewFile, FailedWriteLeavesOnlyTheOldFile) {
  Put("path.csv", "old");
  // The result of Bytes is ignored on purpose: 100 KB is really written before the writer gives
  // up, so a started file has to be removed in both modes.
  const auto halfThenGiveUp = [](QIODevice& device) {
    Bytes(100 * 1024)(device);
    return false;
  };
  EXPECT_EQ(WriteFileSafely(Path("path.csv"), halfThenGiveUp),
            QStringLiteral("Writing %1 failed: the data could not be prepared")
                .arg(QDir::toNativeSeparators(Path("path.csv"))));
  EXPECT_EQ(Files(), QStringList{"path.csv"});
  EXPECT_EQ(Read("path.csv"), "old");
}

INSTANTIATE_TEST_SUITE_P(Kinds, SafeFileWriteEachNewFile, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "named" : "unnamed"; });

}  // namespace
