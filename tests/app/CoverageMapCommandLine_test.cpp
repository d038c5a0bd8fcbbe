// The coverage map as the real program writes it: each cell is the run --coverage counts, the
// bytes are the same for any number of threads and for a map made in shards and merged, and bad
// input is one line, exit 2, with nothing written and an old file kept.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QTemporaryDir>
#include <string>

#include "tests/app/ProgramRun.h"

namespace {

// Runs the built program as a child process in a temporary folder of each test's own, and judges
// it by its exit status, its stderr and the files it leaves there. Run() keeps the stderr of the
// latest run only, so a test checks it before running again. Read(), Put() and Files() work in the
// same folder, which lets a test set up old files, run the program by relative names and compare
// what is there afterwards.
class CoverageMapCommandLine : public ::testing::Test {
 protected:
  // Runs the program in the test's folder; its exit status.
  int Run(const QList<QByteArray>& arguments) {
    TProgramRun run(CAROMEL_EXE, arguments, QFile::encodeName(dir.path()));
    EXPECT_TRUE(run.Wait());
    Stderr = run.Stderr;
    return run.ExitCode();
  }
  QByteArray Read(const QString& name) const {
    QFile file(dir.filePath(name));
    // A file that cannot be opened reads as a marker, not as empty, so it differs from a file that
    // was written with nothing in it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Returns void because ASSERT_* needs it. A failed assertion leaves only this helper; the
  // calling test is marked failed but goes on.
  void Put(const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
  }
  QStringList Files() const {
    // Hidden entries count too, so a temporary file left under a dotted name changes the list. The
    // default order is by name, so two lists can be compared directly.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir;
  QByteArray Stderr;
};

// A map small enough to make many times: its runs still cross the walls many times.
const QList<QByteArray> KSmallMap = {"--start",    "0.1,0.2", "--steps",       "6000",
                                     "--map-grid", "3x2",     "--map-lengths", "0.004:0.01"};

// Takes each row's velocity from the map, runs that one path alone in both models and compares the
// final cell count with the row's.
TEST_F(CoverageMapCommandLine, EachCellIsItsOwnRunsCoverage) {
  ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--coverage-map", "map.csv"}), 0) << Stderr.data();
  const QList<QByteArray> lines = Read("map.csv").trimmed().split('\n');
  // A header line, then a row for each cell of the 3x2 grid: 7 lines.
  ASSERT_EQ(lines.size(), 1 + 3 * 2);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // Fields 3 and 4 are the velocity's two parts, 5 the stepped model's cell count and 7 the
    // exact model's.
    const QList<QByteArray> fields = lines[i].split(',');
    ASSERT_EQ(fields.size(), 9) << lines[i].data();
    // Passed on as the text in the table, so the cell is only reproduced if the digits printed
    // there are enough to give the same run.
    const QByteArray velocity = fields[3] + ',' + fields[4];
    for (const auto& [model, cells] :
         {std::pair{"stepped", fields[5]}, std::pair{"exact", fields[7]}}) {
      ASSERT_EQ(Run({"--start", "0.1,0.2", "--steps", "6000", "--velocity", velocity, "--model",
                     model, "--coverage", "run.csv"}),
                0)
          << Stderr.data();
      // The coverage table's last line: the whole run.
      const QList<QByteArray> last = Read("run.csv").trimmed().split('\n').last().split(',');
      // Shows that the last row is the end of the 6000 steps, so the count below is the whole
      // run's.
      EXPECT_EQ(last[0], "6000");
      EXPECT_EQ(last[1], cells) << model << " cell " << i << ": " << lines[i].data();
    }
  }
}

TEST_F(CoverageMapCommandLine, SameBytesForOneThreadAndMany) {
  for (const char* file : {"map.csv", "map.png"}) {
    ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--threads", "1", "--coverage-map", file}), 0);
    // Kept in memory, because the next run writes over the same file.
    const QByteArray one = Read(file);
    // Five threads for six cells, so the work cannot be shared out evenly.
    ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--threads", "5", "--coverage-map", file}), 0);
    EXPECT_EQ(Read(file), one) << file;
  }
}

// The map follows the view's theme, as pictures and plots do: dark by default, light with
// --theme light; its cells keep their colours, and the table is the same either way.
TEST_F(CoverageMapCommandLine, FollowsTheTheme) {
  ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--coverage-map", "dark.png"}), 0) << Stderr.data();
  ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--theme", "light", "--coverage-map", "light.png"}),
            0)
      << Stderr.data();
  const QImage dark(dir.filePath("dark.png"));
  const QImage light(dir.filePath("light.png"));
  ASSERT_FALSE(dark.isNull());
  // A null image has size 0x0, so equal sizes also show that the light picture was loaded.
  ASSERT_EQ(dark.size(), light.size());
  EXPECT_EQ(dark.pixel(1, 1), qRgb(0, 0, 0)) << "black paper";
  EXPECT_EQ(light.pixel(1, 1), qRgb(255, 255, 255)) << "white paper";
  ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--coverage-map", "dark.csv"}), 0);
  ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--theme", "light", "--coverage-map", "light.csv"}),
            0);
  EXPECT_EQ(Read("dark.csv"), Read("light.csv"));
}

TEST_F(CoverageMapCommandLine, ShardsMergedAreTheWholeMapByteForByte) {
  for (const char* shard : {"0/4", "1/4", "2/4", "3/4"}) {
    // Takes only the first character of the shard: "2/4" gives shard-2.csv. An index of two digits
    // would need more than shard[0].
    const QByteArray name = QByteArray("shard-") + shard[0] + ".csv";
    ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--map-shard", shard, "--coverage-map", name}), 0)
        << Stderr.data();
  }
  for (const char* file : {"map.csv", "map.png", "map.svg"}) {
    ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--coverage-map", file}), 0);
    const QByteArray whole = Read(file);
    // Without this a merge that wrote nothing would still pass, by reading the whole map left from
    // the run before.
    QFile::remove(dir.filePath(file));
    // The shell's way: one option, then the rest of the files, in any order.
    ASSERT_EQ(Run({"--coverage-map-from", "shard-2.csv", "shard-0.csv", "shard-3.csv",
                   "shard-1.csv", "--coverage-map", file}),
              0)
        << Stderr.data();
    EXPECT_EQ(Read(file), whole) << file;
  }
}

TEST_F(CoverageMapCommandLine, BadInputIsOneLineAndLeavesTheOldFile) {
  // Shards of a map, of another map, and a file that is not one.
  for (const char* shard : {"0/2", "1/2"}) {
    // Writes s0.csv and s1.csv, the two good halves that the merge cases below name.
    ASSERT_EQ(Run(KSmallMap + QList<QByteArray>{"--map-shard", shard, "--coverage-map",
                                                QByteArray("s") + shard[0] + ".csv"}),
              0);
  }
  // The other half of the same split, differing only in its 6001 steps, so nothing but the map's
  // own settings can tell it from s1.csv.
  ASSERT_EQ(Run({"--start", "0.1,0.2", "--steps", "6001", "--map-grid", "3x2", "--map-lengths",
                 "0.004:0.01", "--map-shard", "1/2", "--coverage-map", "other1.csv"}),
            0);
  // A well-formed CSV table with other columns, so being readable as CSV is not enough to pass for
  // a shard.
  Put("notes.csv", "step,cells,percent\n1,1,0.0015258789062500\n");
  struct Case {
    const char* name;
    QList<QByteArray> arguments;
    const char* line;  // the start of stderr's one line, after "caromel: "
  } const cases[] = {
      {"no cells", {"--map-grid", "0x64"}, "bad map-grid '0x64'"},
      {"too many", {"--map-grid", "1025x2"}, "bad map-grid '1025x2'"},
      {"one side", {"--map-grid", "64"}, "bad map-grid '64'"},
      {"below 0 degrees", {"--map-angles", "-1:45"}, "bad map-angles '-1:45'"},
      {"beyond 90 degrees", {"--map-angles", "10:90.5"}, "bad map-angles '10:90.5'"},
      {"backwards", {"--map-angles", "50:40"}, "bad map-angles '50:40'"},
      {"lengths too long",
       {"--map-lengths", "0.001:0.02"},
       "bad map-lengths '0.001:0.02': the cell"},
      {"no lengths", {"--map-lengths", "0.01:0.01"}, "bad map-lengths '0.01:0.01'"},
      {"negative lengths", {"--map-lengths", "-0.01:0.01"}, "bad map-lengths '-0.01:0.01'"},
      {"shard past its split", {"--map-shard", "2/2"}, "bad map-shard '2/2'"},
      {"no shards", {"--map-shard", "0/0"}, "bad map-shard '0/0'"},
      {"shard without split", {"--map-shard", "3"}, "bad map-shard '3'"},
      {"no threads", {"--threads", "0"}, "bad threads '0'"},
      {"a model unknown",
       {"--map-model", "wavy", "--coverage-map", "map.png"},
       "bad map-model 'wavy'"},
      {"a model for a table", {"--map-model", "exact"}, "--map-model chooses"},
      {"a shard as a picture",
       {"--map-shard", "0/2", "--coverage-map", "map.png"},
       "--map-shard writes"},
      {"with another output", {"--picture", "p.png"}, "--coverage-map is made on its own"},
      {"a shard missing", {"--coverage-map-from", "s0.csv"}, "shard 1/2 is missing"},
      {"a shard twice",
       {"--coverage-map-from", "s0.csv", "s1.csv", "s1.csv"},
       "'s1.csv' and 's1.csv' are both shard 1/2"},
      {"another map",
       {"--coverage-map-from", "s0.csv", "other1.csv"},
       "'other1.csv' is a shard of another map than 's0.csv'"},
      {"not a shard", {"--coverage-map-from", "s0.csv", "notes.csv"}, "'notes.csv' is not a shard"},
      {"unreadable", {"--coverage-map-from", "s0.csv", "gone.csv"}, "cannot read shard 'gone.csv'"},
      {"a shard that is no table", {"--coverage-map-from", "s0.txt"}, "bad coverage-map-from file"},
      {"merged with a grid",
       {"--coverage-map-from", "s0.csv", "s1.csv", "--map-grid", "3x2"},
       "--coverage-map-from takes the map"},
  };
  for (const Case& c : cases) {
    // Both old files are put back for each case and before the folder is listed, so one case's
    // damage cannot carry over to the next.
    Put("map.csv", "old");
    Put("map.png", "old");
    const QStringList before = Files();
    QList<QByteArray> arguments = c.arguments;
    const bool merge = arguments.contains("--coverage-map-from");
    // contains() compares whole arguments, so --coverage-map-from does not count as
    // --coverage-map. Cases without an output of their own get map.csv.
    if (!arguments.contains("--coverage-map"))
      arguments << "--coverage-map"
                << "map.csv";
    // Keeps the runs short if a bad argument were accepted. A merge goes without it, since its
    // case is about the options given beside the shards.
    if (!merge) arguments = QList<QByteArray>{"--steps", "6000"} + arguments;
    EXPECT_EQ(Run(arguments), 2) << c.name;
    // The line may open with the plain name or with the path the program was started by. Only its
    // beginning is compared, so the wording after it is free to change.
    EXPECT_TRUE(Stderr.startsWith(QByteArray("caromel: ") + c.line) ||
                Stderr.startsWith(QByteArray(CAROMEL_EXE ": ") + c.line))
        << c.name << ": " << Stderr.data();
    EXPECT_EQ(Stderr.count('\n'), 1) << c.name << ": " << Stderr.data();
    EXPECT_EQ(Read("map.csv"), "old") << c.name;
    EXPECT_EQ(Read("map.png"), "old") << c.name;
    // Compares names only; the two checks above cover the contents. An extra file, such as a
    // half-written one, fails here.
    EXPECT_EQ(Files(), before) << c.name;
  }
}

// The signals a process catches, from /proc; 0 when it has ended.
unsigned long long CaughtSignals(pid_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // Read in one go because files in /proc report a size of 0, which makes loops on atEnd() stop
  // too early.
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The label is 7 characters long; the rest is a hexadecimal mask without a 0x prefix, hence
    // mid(7) and base 16.
    if (line.startsWith("SigCgt:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
  }
  return 0;
}

TEST_F(CoverageMapCommandLine, ATerminationSignalEndsAMapOnItsWayAndKeepsTheOldFile) {
  Put("map.csv", "old");
  const QStringList before = Files();
  // Hours of work: only the signal ends it.
  TProgramRun run(
      CAROMEL_EXE,
      {"--start", "0.1,0.2", "--steps", "100000000", "--threads", "2", "--coverage-map", "map.csv"},
      QFile::encodeName(dir.path()));
  // Signal n is bit n - 1 of the mask: SIGTERM is 15, so bit 14, 0x4000. Sent before the handler
  // is in place, the signal would kill the process by default, with no message.
  ASSERT_TRUE(run.WaitFor([&] { return (CaughtSignals(run.Pid()) >> (SIGTERM - 1)) & 1; }));
  ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0);
  ASSERT_TRUE(run.Wait());
  // 128 + 15 = 143, the status a shell reports for a process ended by SIGTERM.
  EXPECT_EQ(run.ExitCode(), 128 + SIGTERM);
  EXPECT_EQ(run.Stderr, "caromel: interrupted\n");
  EXPECT_EQ(Read("map.csv"), "old");
  EXPECT_EQ(Files(), before);
}

}  // namespace
