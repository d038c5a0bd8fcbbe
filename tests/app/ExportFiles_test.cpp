// The path written as CSV a piece at a time: the same bytes as the whole text, progress after
// each piece, and a stop between pieces that leaves no file and an old one as it was.

#include "app/outputs/ExportFiles.h"
#include "app/outputs/SafeFileWrite.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <stop_token>
#include <string>
#include <vector>

#include "sim/PathCsv.h"
#include "tests/app/PrivateMounts.h"

namespace {

// Points with long and short shortest forms alike.
std::vector<TVector2> PathOf(std::size_t count) {
  std::vector<TVector2> path(count);
  for (std::size_t i = 0; i < count; ++i) {
    path[i] = {static_cast<double>(i) / 7.0 - 8.0, 0.125 * static_cast<double>(i % 64)};
  }
  return path;
}

QByteArray Whole(const std::vector<TVector2>& path) {
  std::string text;
  FormatPathCsv(path, text);
  return QByteArray::fromStdString(text);
}

class PathCsvFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  QByteArray Read(const QString& name) const {
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  void Put(const QString& name, const QByteArray& content) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
  }

  QTemporaryDir dir;
};

TEST_F(PathCsvFile, IsTheWholeTextWithProgressAfterEachPiece) {
  struct Case {
    const char* name;
    std::size_t points;
    std::vector<std::int64_t> told;
  } const cases[] = {
      {"none", 0, {}},
      {"one", 1, {1}},
      {"one piece exactly", 65'536, {65'536}},
      {"a point more", 65'537, {65'536, 65'537}},
      {"several pieces", 200'001, {65'536, 131'072, 196'608, 200'001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TVector2> path = PathOf(c.points);
    std::vector<std::int64_t> told;
    const QString problem =
        WritePathCsvFile(path, Path("path.csv"), [&](std::int64_t done, std::int64_t total) {
          EXPECT_EQ(total, static_cast<std::int64_t>(c.points));
          told.push_back(done);
        });
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(Read("path.csv") == Whole(path));
    EXPECT_EQ(told, c.told);
  }
}

// A stop asked for before the first piece or after any piece: the write ends there, no file is
// left, and the file that was there stays as it was.
TEST_F(PathCsvFile, AStopBetweenPiecesLeavesNothingAndTheOldFileAsItWas) {
  const std::vector<TVector2> path = PathOf(200'001);
  for (const std::int64_t stopAfter : {0, 65'536, 196'608, 200'001}) {
    SCOPED_TRACE(stopAfter);
    Put("path.csv", "old\n");
    std::stop_source stop;
    if (stopAfter == 0) stop.request_stop();
    std::int64_t last = 0;
    const QString problem = WritePathCsvFile(
        path, Path("path.csv"),
        [&](std::int64_t done, std::int64_t) {
          last = done;
          if (done == stopAfter) stop.request_stop();
        },
        stop.get_token());
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(last, stopAfter) << "nothing written after the stop";
    EXPECT_EQ(Read("path.csv"), "old\n");
    EXPECT_EQ(Files(), QStringList{"path.csv"});
  }
}

// A stop that comes once all is written, while the file is synced, still keeps it from its
// place.
TEST_F(PathCsvFile, AStopBeforeTheFileIsInPlaceKeepsTheOldOne) {
  Put("path.csv", "old\n");
  std::stop_source stop;
  const QString problem = WriteFileSafely(
      Path("path.csv"),
      [&](QIODevice& device) {
        const bool written = device.write("new\n") == 4;
        stop.request_stop();
        return written;
      },
      stop.get_token());
  EXPECT_TRUE(problem.contains("cancelled")) << problem.toStdString();
  EXPECT_EQ(Read("path.csv"), "old\n");
  EXPECT_EQ(Files(), QStringList{"path.csv"});
}

// A disk that fills half way: the reason in the system's words, nothing left behind.
TEST_F(PathCsvFile, AFullDiskSaysWhyAndLeavesNothing) {
  std::string why = PrivateMountsUnavailable();
  const QByteArray point = QFile::encodeName(dir.path());
  if (why.empty() && ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=1m") != 0)
    why = std::string("mount: ") + std::strerror(errno);
  if (!why.empty()) GTEST_SKIP() << "cannot mount here, needs root: " << why;
  const QString problem = WritePathCsvFile(PathOf(200'001), Path("path.csv"));
  EXPECT_TRUE(problem.contains("No space left on device")) << problem.toStdString();
  EXPECT_TRUE(problem.contains(Path("path.csv"))) << problem.toStdString();
  EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
  ::umount2(point.constData(), MNT_DETACH);
}

}  // namespace
