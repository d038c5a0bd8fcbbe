// The manual page: roff that shows the texts as written, and a page that names every option
// that --help lists and every command of the window, as the program itself prints it.

#include "app/outputs/ManualPage.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <string>

namespace {

// One row of the table below: text goes through RoffText and must come out as roff. The name
// becomes part of the test's name, so it must be unique and hold just letters, digits or
// underscores.
struct RoffCase {
  const char* name;
  const char* text;
  const char* roff;
};

class RoffTextCases : public ::testing::TestWithParam<RoffCase> {};

// Both sides are compared as UTF-8, so the non-ASCII row also checks that the dash and the micro
// sign pass through unescaped.
TEST_P(RoffTextCases, ShowTheTextAsWritten) {
  EXPECT_EQ(RoffText(QString::fromUtf8(GetParam().text)).toStdString(), GetParam().roff);
}

// A plain "-" may be set as a hyphen, so it becomes "\-", and a backslash becomes "\e". A dot or
// quote that starts a line would be read as a request, so "\&", which has no width, goes before
// it. That holds after a newline too, while the dot inside "x. y" stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, RoffTextCases,
    ::testing::Values(RoffCase{"plain", "a run of 1000 steps", "a run of 1000 steps"},
                      RoffCase{"minus", "--start -1.5,2e-3", "\\-\\-start \\-1.5,2e\\-3"},
                      RoffCase{"backslash", "a\\b", "a\\eb"},
                      RoffCase{"dotFirst", ".caromel files", "\\&.caromel files"},
                      RoffCase{"quoteFirst", "'a' b", "\\&'a' b"},
                      RoffCase{"dotAfterNewline", "x\n.TH", "x\n\\&.TH"},
                      RoffCase{"dotInside", "x. y", "x. y"},
                      RoffCase{"nonAscii", "Caromel – µ", "Caromel – µ"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ManualPage, MakesItsSectionsFromTheTables) {
  TManualPageSource source;
  // A single newline joins its lines with a space, a blank line starts a new .PP paragraph, and
  // the leading dot of the second paragraph needs its "\&".
  source.Description = QStringLiteral("First line\nstill first.\n\n.Second paragraph.");
  // The three shapes of an option: a name with a value, a name alone, and a value with no name,
  // which stands for a plain argument and gets no dashes.
  source.Options = {{QStringLiteral("speed"), QStringLiteral("S"), QStringLiteral("Sets -1.")},
                    {QStringLiteral("run"), {}, QStringLiteral("Runs.")},
                    {{}, QStringLiteral("FILE.caromel"), QStringLiteral("Opens it.")}};
  // One group of two commands. The one without keys must show no empty parentheses after its name.
  source.Commands = {{{QStringLiteral("Slower"), QStringLiteral("-"), QStringLiteral("Halves.")},
                      {QStringLiteral("Quiet"), {}, QStringLiteral("No keys.")}}};
  // The notes come as HTML: each paragraph must turn into .PP and the entity into a bare "&".
  source.WindowNotes = QStringLiteral("<p>One &amp; two.</p><p>Three.</p>");
  const QString page = ManualPage(source);
  // Each part is searched for by itself, so the order of the sections is not checked here.
  for (const char* part :
       {".TH CAROMEL 1 ", ".SH NAME\ncaromel \\- ", ".SH SYNOPSIS\n", ".SH OPTIONS\n", ".SH KEYS\n",
        ".SH RUN FILES\n", ".SH EXIT STATUS\n",
        "First line still first.\n.PP\n\\&.Second paragraph.\n",
        ".TP\n\\fB\\-\\-speed\\fR \\fIS\\fR\nSets \\-1.\n", ".TP\n\\fB\\-\\-run\\fR\nRuns.\n",
        ".TP\n\\fIFILE.caromel\\fR\nOpens it.\n", ".TP\n\\fBSlower\\fR (\\-)\nHalves.\n",
        ".TP\n\\fBQuiet\\fR\nNo keys.\n", ".PP\nOne & two.\n.PP\nThree.\n"}) {
    EXPECT_TRUE(page.contains(QString::fromUtf8(part))) << part << "\nin\n" << page.toStdString();
  }
  EXPECT_FALSE(page.contains(QStringLiteral("<p>")));
}

// The program's own output, with no display at all.
QString ProgramOutput(const QStringList& arguments, int* exitCode = nullptr) {
  // Returns what the program writes to standard output. If it does not start or finish within a
  // minute, the result is empty and exitCode is left as it was.
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // A platform plugin chosen for the tests, such as offscreen, would otherwise reach the program
  // and hide a need for a display.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(CAROMEL_EXE), arguments);
  if (!process.waitForFinished(60'000)) return {};
  if (exitCode != nullptr) *exitCode = process.exitCode();
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ProgramManualPage, NamesEveryOptionOfHelpAndEveryCommand) {
  // Starts at -1 so that a program that did not run cannot pass for one that ended with 0.
  int status = -1;
  const QString page = ProgramOutput({QStringLiteral("--manual-page")}, &status);
  ASSERT_EQ(status, 0);
  // The page opens with a roff comment, which formatters skip.
  ASSERT_TRUE(page.startsWith(QStringLiteral(".\\\" "))) << page.left(200).toStdString();

  const QString help = ProgramOutput({QStringLiteral("--help")});
  EXPECT_FALSE(help.contains(QStringLiteral("manual-page"))) << "a build tool's option";
  // "  -h, --help   ..." and "  --seed <N>   ...": each option line of --help.
  const QRegularExpression optionLine(QStringLiteral("^\\s+(?:-\\w, )?--([a-z][a-z-]*)"),
                                      QRegularExpression::MultilineOption);
  QStringList named;
  // The capture is the long name without its dashes, after a short form such as "-h, " if there is
  // one.
  for (auto it = optionLine.globalMatch(help); it.hasNext();) named << it.next().captured(1);
  // Without a floor, a pattern that matched nothing would let the loop below pass with no option
  // checked.
  ASSERT_GE(named.size(), 20) << help.toStdString();
  for (const QString& option : named) {
    // The name is escaped as the page escapes it: a dash inside it becomes "\-", so an unescaped
    // search would miss it.
    const QString tag = QStringLiteral("\\fB\\-\\-%1\\fR").arg(RoffText(option));
    // The long name either opens the tag line after .TP, or follows a comma, as after a short
    // form, and then has to end the line.
    EXPECT_TRUE(page.contains(QStringLiteral(".TP\n") + tag) ||
                page.contains(QStringLiteral(", ") + tag + u'\n'))
        << "--" << option.toStdString() << " is in --help but not in the manual page";
  }
  // The file argument has no dashes, so the pattern above does not pick it up.
  EXPECT_TRUE(page.contains(QStringLiteral("\\fIFILE.caromel\\fR")));

  // The window's commands with their keys, as the help window lists them.
  for (const char* command :
       {"\\fBNew Simulation\\fR (Ctrl+N)", "\\fBShow Trace\\fR (Ctrl+T)",
        "\\fBSet Speed...\\fR (Ctrl+D)", "\\fBSlower\\fR (\\-)", "\\fBHelp\\fR (F1)"}) {
    EXPECT_TRUE(page.contains(QString::fromUtf8(command))) << command;
  }
}

// man's formatter, where there is one, reads the page without a warning.
TEST(ProgramManualPage, FormatsWithoutWarnings) {
  const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
  if (groff.isEmpty()) GTEST_SKIP() << "groff is not installed";
  const QString page = ProgramOutput({QStringLiteral("--manual-page")});
  ASSERT_FALSE(page.isEmpty());
  QProcess format;
  // -man loads the manual macros, -ww turns on all warnings and -z drops the formatted text,
  // leaving just the messages. With no file named, groff reads standard input.
  format.start(groff, {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                       QStringLiteral("-Tutf8")});
  ASSERT_TRUE(format.waitForStarted());
  format.write(page.toUtf8());
  // The end of input is what lets groff finish; with the channel open it would wait for more until
  // the timeout.
  format.closeWriteChannel();
  ASSERT_TRUE(format.waitForFinished(60'000));
  EXPECT_EQ(format.exitCode(), 0);
  // A warning need not change the exit code, so standard error has to be empty as well.
  EXPECT_EQ(QString::fromLocal8Bit(format.readAllStandardError()).toStdString(), "");
}

}  // namespace
