// The command line's outputs written by the real program where files are awkward: one file
// under two names, an append-only folder, names that are not text, a full disk, a full standard
// output. Each case checks the status, the one line on stderr and what the folder holds after.

#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "tests/app/ProgramRun.h"

#include "tests/app/PrivateMounts.h"

namespace {


// Each test gets its own temporary folder, and small set-up verbs make that folder awkward before
// the real program runs in it. The table-driven test first puts old.csv there, then calls the
// case's set-up function, runs the program, and compares status, stderr, listing and old.csv with
// the row. Set-up steps report failure through their return value, with skipReason or errno
// telling why. Flags and mounts that took effect are recorded in two lists, and TearDown undoes
// them before the temporary folder is deleted.
class OutputFiles : public ::testing::Test {
 public:
  // Runs after a skipped or failed body too, and before dir's destructor. That order matters:
  // entries of an append-only folder cannot be deleted, and a mount point cannot be removed while
  // something is mounted on it.
  void TearDown() override {
    for (const QByteArray& folder : appendOnly) SetAppendOnly(folder, false);
    // MNT_DETACH takes the mount out of the tree at once, even if something still holds it busy.
    for (const QByteArray& point : mounted) ::umount2(point.constData(), MNT_DETACH);
  }

  // Joins raw bytes, so a name that is not valid UTF-8 reaches the system calls unchanged. The
  // name "." gives the folder itself.
  QByteArray Path(const QByteArray& name) const {
    return QFile::encodeName(dir.path()) + "/" + name;
  }

  // Fixture verbs: each returns false with skipReason set where this machine does not allow it.
  bool Put(const QByteArray& name, const QByteArray& content) {
    QFile file(QFile::decodeName(Path(name)));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
  }
  bool Folder(const QByteArray& name) { return ::mkdir(Path(name).constData(), 0755) == 0; }
  // The target is stored as written and not put through Path, so the system resolves it from the
  // link's own folder: "old.csv" is the neighbouring file and "." the folder itself. HardLink
  // differs, since link() needs the path of a file that exists.
  bool SymbolicLink(const QByteArray& target, const QByteArray& name) {
    return ::symlink(target.constData(), Path(name).constData()) == 0;
  }
  bool HardLink(const QByteArray& target, const QByteArray& name) {
    return ::link(Path(target).constData(), Path(name).constData()) == 0;
  }
  // Relies on SetAppendOnly leaving the errno of its failed call. The folder is recorded only
  // after success, so TearDown clears no flag that was not set here.
  bool MakeAppendOnly(const QByteArray& folder) {
    if (!SetAppendOnly(folder, true)) {
      skipReason = std::string("chattr +a: ") + std::strerror(errno);
      return false;
    }
    appendOnly << folder;
    return true;
  }
  // The point must already exist as a folder, which is why SmallDisk and BindOfTheFolder call
  // Folder first. If that call fails, skipReason stays empty and the test fails rather than skips.
  bool Mount(const QByteArray& point, const char* source, const char* type, unsigned long flags,
             const char* options) {
    skipReason = PrivateMountsUnavailable();
    if (!skipReason.empty()) return false;
    if (::mount(source, Path(point).constData(), type, flags, options) != 0) {
      skipReason = std::string("mount: ") + std::strerror(errno);
      return false;
    }
    // Full paths are kept here because umount2 takes them directly, while appendOnly keeps bare
    // names that SetAppendOnly joins itself.
    mounted << Path(point);
    return true;
  }
  bool SmallDisk(const QByteArray& point) {
    return Folder(point) && Mount(point, "tmpfs", "tmpfs", 0, "size=64k");
  }
  // Makes the same folder reachable by a second path with no symbolic link in it, so resolving
  // links alone cannot show that new.csv and bound/new.csv are one place.
  bool BindOfTheFolder(const QByteArray& point) {
    return Folder(point) &&
           Mount(point, QFile::encodeName(dir.path()).constData(), nullptr, MS_BIND, nullptr);
  }

  // A folder's entries as the bytes of their names, hidden ones too, sorted.
  QList<QByteArray> Listing(const QByteArray& folder = ".") const {
    QList<QByteArray> names;
    DIR* d = ::opendir(Path(folder).constData());
    // A marker instead of an empty list, so a case that expects an empty folder cannot pass
    // because the folder is missing.
    if (!d) return {"<no folder>"};
    while (const dirent* e = ::readdir(d)) {
      // Copies the name, since the next readdir may overwrite the entry.
      const QByteArray name(e->d_name);
      if (name != "." && name != "..") names << name;
    }
    ::closedir(d);
    // readdir gives no fixed order, so the expected lists in the table must be in byte order.
    std::sort(names.begin(), names.end());
    return names;
  }
  QByteArray Read(const QByteArray& name) const {
    QFile file(QFile::decodeName(Path(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir dir;
  // Empty after a failed set-up means a real failure; otherwise it is the text of the skip.
  std::string skipReason;

 private:
  bool SetAppendOnly(const QByteArray& folder, bool on) const {
    const int fd = ::open(Path(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes one bit and keeps the others: flags 0x80000 become 0x80020 when on, and 0x80000
    // again when off. If the read failed, ok is false and nothing is written back.
    flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    // close() may change errno, and MakeAppendOnly still needs the reason of the failed call.
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
  }

  QList<QByteArray> appendOnly;
  QList<QByteArray> mounted;
};

struct WriteCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; they reach the fixture
  // through its public members.
  bool (*setUp)(OutputFiles&);
  QList<QByteArray> args;
  int exitCode;
  const char* line;  // what stderr's one line says after "caromel: "; empty: nothing on stderr
  QByteArray folder;
  QList<QByteArray> listing;  // the folder's entries afterwards
};
// GoogleTest finds this by argument type, so it must stay in WriteCase's namespace; without it a
// failing case would be printed as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputFileCases : public OutputFiles, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(OutputFileCases, EndAsTheyShouldAndLeaveTheFolderSo) {
  const WriteCase& c = GetParam();
  // Comes before the set-up because a hard link needs an existing target.
  ASSERT_TRUE(Put("old.csv", "old"));
  if (!c.setUp(*this)) {
    if (!skipReason.empty()) GTEST_SKIP() << "not possible here: " << skipReason;
    FAIL() << "set-up: " << std::strerror(errno);
  }
  TProgramRun run(CAROMEL_EXE, QList<QByteArray>{"--steps", "100000"} + c.args,
                  QFile::encodeName(dir.path()));
  ASSERT_TRUE(run.Wait());
  EXPECT_EQ(run.ExitCode(), c.exitCode) << run.Stderr.toStdString();
  // The line may be empty but not null, as it is dereferenced here.
  if (*c.line) {
    EXPECT_EQ(run.Stderr.count('\n'), 1) << run.Stderr.toStdString();
    // Only the start is compared, so a row may leave out the end of a message. CAROMEL_EXE must be
    // a string literal to join with ": ".
    EXPECT_TRUE(run.Stderr.startsWith(CAROMEL_EXE ": " + QByteArray(c.line)) ||
                run.Stderr.startsWith("caromel: " + QByteArray(c.line)))
        << run.Stderr.toStdString();
  } else {
    EXPECT_EQ(run.Stderr, "");
  }
  EXPECT_EQ(Listing(c.folder), c.listing);
  EXPECT_EQ(Read("old.csv"), "old");
}

using F = OutputFiles;
// In the rows with status 2 the listing shows that no output was made. In videoThroughAFolderLink
// "here" points to ".", so here/v.gif.csv is v.gif.csv; the message names --csv first although
// --coverage comes first in the arguments. The byte \xE9 stays in the file name but shows as "?"
// in messages.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputFileCases,
    ::testing::Values(WriteCase{"symbolicLink",
                                [](F& f) { return f.SymbolicLink("old.csv", "link.csv"); },
                                {"--csv", "old.csv", "--coverage", "link.csv"},
                                2,
                                "--csv and --coverage name the same file 'old.csv'.",
                                ".",
                                {"link.csv", "old.csv"}},
                      WriteCase{"hardLink",
                                [](F& f) { return f.HardLink("old.csv", "hard.csv"); },
                                {"--csv", "hard.csv", "--coverage", "old.csv"},
                                2,
                                "--csv and --coverage name the same file 'hard.csv'.",
                                ".",
                                {"hard.csv", "old.csv"}},
                      WriteCase{"dotDot",
                                [](F& f) { return f.Folder("sub"); },
                                {"--csv", "new.csv", "--coverage", "sub/../new.csv"},
                                2,
                                "--csv and --coverage name the same file 'new.csv'.",
                                ".",
                                {"old.csv", "sub"}},
                      WriteCase{"pictureThroughALinkToTheCsv",
                                [](F& f) { return f.SymbolicLink("old.csv", "p.png"); },
                                {"--picture", "p.png", "--csv", "old.csv"},
                                2,
                                "--picture and --csv name the same file 'p.png'.",
                                ".",
                                {"old.csv", "p.png"}},
                      WriteCase{"videoThroughAFolderLink",
                                [](F& f) { return f.SymbolicLink(".", "here"); },
                                {"--video", "v.gif", "--coverage", "here/v.gif.csv", "--picture",
                                 "here/../here/v.png", "--csv", "v.gif.csv"},
                                2,
                                "--csv and --coverage name the same file 'v.gif.csv'.",
                                ".",
                                {"here", "old.csv"}},
                      WriteCase{"bindMount",
                                [](F& f) { return f.BindOfTheFolder("bound"); },
                                {"--csv", "new.csv", "--coverage", "bound/new.csv"},
                                2,
                                "--csv and --coverage name the same file 'new.csv'.",
                                ".",
                                {"bound", "old.csv"}},
                      WriteCase{"appendOnlyFolderKeepsItsFile",
                                [](F& f) {
                                  // An append-only folder lets entries be added but not renamed or
                                  // removed, so replacing path.csv is refused. The one-name
                                  // listing also shows that no temporary file stayed behind.
                                  return f.Folder("log") && f.Put("log/path.csv", "old") &&
                                         f.MakeAppendOnly("log");
                                },
                                {"--csv", "log/path.csv"},
                                1,
                                "Cannot write log/path.csv: Operation not permitted",
                                "log",
                                {"path.csv"}},
                      WriteCase{"appendOnlyFolderTakesANewFile",
                                [](F& f) { return f.Folder("log") && f.MakeAppendOnly("log"); },
                                {"--coverage", "log/new.csv"},
                                0,
                                "",
                                "log",
                                {"new.csv"}},
                      WriteCase{"latin1Name",
                                [](F&) { return true; },
                                {"--csv", "caf\xE9.csv"},
                                0,
                                "",
                                ".",
                                {"caf\xE9.csv", "old.csv"}},
                      WriteCase{"latin1NameInAMessage",
                                [](F&) { return true; },
                                {"--csv", "no/caf\xE9.csv"},
                                1,
                                "Cannot write no/caf?.csv: No such file or directory",
                                ".",
                                {"old.csv"}},
                      WriteCase{"latin1NameRefused",
                                [](F&) { return true; },
                                {"--picture", "caf\xE9.jpg"},
                                2,
                                "bad picture file 'caf?.jpg'",
                                ".",
                                {"old.csv"}},
                      WriteCase{"fullDisk",
                                [](F& f) { return f.SmallDisk("full"); },
                                {"--csv", "full/path.csv"},
                                1,
                                "Writing full/path.csv failed: No space left on device",
                                "full",
                                {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The picture's library reports a failed write by itself unless it writes to memory first.
INSTANTIATE_TEST_SUITE_P(PictureEncodedInMemory, OutputFileCases,
                         ::testing::Values(WriteCase{
                             "fullDiskPicture",
                             [](F& f) { return f.SmallDisk("full"); },
                             // A run whose picture is some 340 kB, far more than the disk holds.
                             {"--seed", "1", "--picture", "full/a.png", "--density", "--size",
                              "2000x2000"},
                             1,
                             "Writing full/a.png failed: No space left on device",
                             "full",
                             {}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Help and version that cannot be written are a failure, said on stderr.
TEST(OutputFilesStandardOutput, FullIsAnError) {
  for (const QByteArray option : {"--help", "--version", "--help-all"}) {
    // Writes to /dev/full fail with "No space left on device", so no small disk or mount rights
    // are needed.
    TProgramRun run(CAROMEL_EXE, {option}, "/", "/dev/full");
    ASSERT_TRUE(run.Wait());
    EXPECT_EQ(run.ExitCode(), 1) << option.constData();
    // The whole of stderr is compared here, so a second line or any help text on it would fail.
    EXPECT_EQ(run.Stderr, "caromel: cannot write to standard output: No space left on device\n")
        << option.constData();
  }
}

}  // namespace
