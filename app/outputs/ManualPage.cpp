/*
 * Builds the whole manual page as one string of roff with the man macros. ManualPage writes the
 * sections in order, mixing fixed text with the description, options, commands and notes from its
 * source. Inserted text passes through RoffText exactly once, while the fixed text already carries
 * its escapes. The result depends only on the source and the version, and the caller gets it as a
 * string.
 */
#include "app/outputs/ManualPage.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextDocumentFragment>

#ifndef CAROMEL_VERSION
// The version used when the build defines none; the page's heading then reads "Caromel 0".
#define CAROMEL_VERSION "0"
#endif

// Makes plain text print as it stands: ".nf -x" becomes "\&.nf \-x". It must not be given text
// that is already roff, since it would escape the backslashes again.
QString RoffText(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  bool lineStart = true;
  for (const QChar c : text) {
    // A dot or an apostrophe that begins a line marks a roff request, and the line would vanish
    // from the page. The zero-width \& in front makes it ordinary text.
    if (lineStart && (c == u'.' || c == u'\'')) out += QStringLiteral("\\&");
    if (c == u'\\') {
      out += QStringLiteral("\\e");
    } else if (c == u'-') {
      out += QStringLiteral("\\-");
    } else {
      out += c;
    }
    // Tracked for each line, since text with several lines needs the guard at the start of every
    // one.
    lineStart = c == u'\n';
  }
  return out;
}

namespace {

// Paragraphs split on empty lines, each joined into one line.
QStringList Paragraphs(const QString& text) {
  QStringList paragraphs;
  for (const QString& block :
       text.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")), Qt::SkipEmptyParts)) {
    // Joining the lines also means that a dot which began an inner line now follows a space and
    // needs no guard.
    paragraphs << block.simplified();
  }
  return paragraphs;
}

// The help's HTML paragraphs as plain text, one a paragraph.
QStringList HtmlParagraphs(const QString& html) {
  QStringList paragraphs;
  for (const QString& block : html.split(QStringLiteral("</p>"), Qt::SkipEmptyParts)) {
    // Drops the tags and decodes the entities, so that RoffText later sees only the characters to
    // print. Each block still has its opening tag, as the split removes only the closing one.
    const QString text = QTextDocumentFragment::fromHtml(block).toPlainText().simplified();
    // What follows the last closing tag is often just white space and would give an empty
    // paragraph.
    if (!text.isEmpty()) paragraphs << text;
  }
  return paragraphs;
}

QString OptionTag(const TOptionHelp& option) {
  // An entry without a name is a plain argument, shown by its value's name alone in italics.
  if (option.Name.isEmpty()) return QStringLiteral("\\fI%1\\fR").arg(RoffText(option.ValueName));
  QString tag = QStringLiteral("\\fB\\-\\-%1\\fR").arg(RoffText(option.Name));
  // The value is appended separately, in italics after the bold name: "picture" with "file" gives
  // \fB\-\-picture\fR \fIfile\fR.
  if (!option.ValueName.isEmpty())
    tag += QStringLiteral(" \\fI%1\\fR").arg(RoffText(option.ValueName));
  return tag;
}

// One tagged paragraph. tag must be finished roff on a single line, because .TP takes just the
// next line as the tag; text is plain and is escaped here. Both go in by one call of arg, so a
// "%2" inside the tag is not taken for a placeholder.
QString Item(const QString& tag, const QString& text) {
  return QStringLiteral(".TP\n%1\n%2\n").arg(tag, RoffText(text));
}

}  // namespace

QString ManualPage(const TManualPageSource& source) {
  // Neighbouring literals join without a break, so a request starts a line only where \n stands
  // before it; keep this when editing the fixed text. The empty field in .TH is the date, left out
  // so that the page does not change from day to day.
  QString page = QStringLiteral(
                     ".\\\" The manual page of Caromel, written by `caromel --manual-page`.\n"
                     ".TH CAROMEL 1 \"\" \"Caromel %1\" \"User Commands\"\n"
                     ".SH NAME\n"
                     "caromel \\- replay one ball on a frictionless square billiard table\n"
                     ".SH SYNOPSIS\n"
                     ".B caromel\n"
                     "[\\fIOPTION\\fR]... [\\fIFILE.caromel\\fR]\n"
                     ".br\n"
                     ".B caromel\n"
                     "\\fB\\-\\-help\\fR | \\fB\\-\\-help\\-all\\fR | \\fB\\-\\-version\\fR\n"
                     ".SH DESCRIPTION\n")
                     .arg(RoffText(QStringLiteral(CAROMEL_VERSION)));
  const QStringList description = Paragraphs(source.Description);
  for (qsizetype i = 0; i < description.size(); ++i) {
    // The section heading already starts the first paragraph, so .PP stands only between
    // paragraphs.
    if (i > 0) page += QStringLiteral(".PP\n");
    page += RoffText(description[i]) + u'\n';
  }
  page += QStringLiteral(
      ".PP\n"
      "Without \\fB\\-\\-picture\\fR, \\fB\\-\\-video\\fR, \\fB\\-\\-csv\\fR, "
      "\\fB\\-\\-coverage\\fR or \\fB\\-\\-coverage\\-plot\\fR it opens its window. With any of "
      "them it computes that one run, writes the files and exits, with no window and no "
      "display. The same command writes the same bytes every time.\n");

  page += QStringLiteral(".SH OPTIONS\n");
  // These tags are written as roff by hand. An option of the same name in source.Options would be
  // listed a second time, as the loop below does not look for duplicates.
  page += Item(QStringLiteral("\\fB\\-h\\fR, \\fB\\-\\-help\\fR"),
               QStringLiteral("Print the options and exit."));
  page += Item(QStringLiteral("\\fB\\-\\-help\\-all\\fR"),
               QStringLiteral("Print the options and Qt's own options, and exit."));
  page += Item(QStringLiteral("\\fB\\-v\\fR, \\fB\\-\\-version\\fR"),
               QStringLiteral("Print the version and exit."));
  for (const TOptionHelp& option : source.Options) {
    // The help is folded into one line, because an empty line inside it would print as a gap in
    // the item.
    page += Item(OptionTag(option), option.Help.simplified());
  }

  page += QStringLiteral(
      ".SH KEYS\n"
      "The window's commands, each with its keys. Right\\-click the window for a menu of them "
      "all; F1 lists them.\n");
  // The groups set only the order here; the page does not show where one ends.
  for (const std::vector<TCommandHelp>& group : source.Commands) {
    for (const TCommandHelp& command : group) {
      // The name is escaped before the font codes go round it; escaping the finished tag would
      // print the codes as text.
      QString tag = QStringLiteral("\\fB%1\\fR").arg(RoffText(command.Text));
      if (!command.Keys.isEmpty()) tag += QStringLiteral(" (%1)").arg(RoffText(command.Keys));
      // Line breaks in the description are kept, unlike in the options' help; RoffText guards the
      // start of each line.
      page += Item(tag, command.Description);
    }
  }
  for (const QString& note : HtmlParagraphs(source.WindowNotes)) {
    // .PP ends the indent of the last command, so that the notes start at the margin again.
    page += QStringLiteral(".PP\n") + RoffText(note) + u'\n';
  }

  // The field names, the version and the defaults are plain text here, with no tie to the code
  // that reads and writes run files. A change to the format has to be repeated in this section.
  page += QStringLiteral(
      ".SH RUN FILES\n"
      "A run file (\\fI.caromel\\fR) keeps one run as a small JSON object that a person can "
      "read and edit; Save Run writes it, and Open Run, a drop on the window or the command "
      "line reads it. Its fields:\n"
      ".TP\n\\fBformat\\fR, \\fBversion\\fR\n"
      "\"caromel\\-run\" and 1. A newer version is refused.\n"
      ".TP\n\\fBstart\\fR, \\fBvelocity\\fR\n"
      "[X, Y] and [VX, VY]: each coordinate a number, written in the shortest form that reads "
      "back as the same double, or a string holding a decimal number (negative zero is "
      "written \"\\-0\").\n"
      ".TP\n\\fBsteps\\fR, \\fBmodel\\fR\n"
      "The run's length in points, and \"stepped\" or \"exact\".\n"
      ".TP\n\\fBspeed\\fR, \\fBseed\\fR\n"
      "The points revealed a tick; the generator state a drawn run came from (a drawn run "
      "only).\n"
      ".TP\n\\fBview\\fR\n"
      "{\"trace\", \"density\", \"plot\", \"square\", \"markBall\"}, each true or false.\n"
      ".TP\n\\fBcursor\\fR, \\fBpaused\\fR\n"
      "Where the replay stands, and whether it is paused.\n"
      ".PP\n"
      "Start, velocity, steps and model must be there; the rest takes the program's "
      "defaults (speed 100, the trace view, cursor 0, running) where missing. Unknown fields "
      "are ignored. The points themselves are never stored: the run is made again from its "
      "start.\n");

  // The line after each .TP is the status itself, as the tag of its item. The meanings are fixed
  // text, to be kept in step with what the program returns.
  page += QStringLiteral(
      ".SH EXIT STATUS\n"
      ".TP\n0\nThe window was closed, the files were written, or help or the version was "
      "printed.\n"
      ".TP\n1\nA failure: no display or no usable OpenGL to open the window on, a file that "
      "could not be written (nothing is left behind), not enough memory, or standard output "
      "that could not be written.\n"
      ".TP\n2\nA bad command line: an unknown option, a bad value, a run file that cannot be "
      "read or is not a valid run, or an unknown Qt platform. One line on standard error says "
      "why, and no window opens.\n");

  // In the example, .nf to .fi keeps the command on a line of its own and .RS to .RE indents it;
  // each pair must stay closed or the sections after it change too. The hyphens are written \- so
  // that a command copied from the page has real minus signs.
  page += QStringLiteral(
      ".SH ENVIRONMENT\n"
      ".TP\n\\fBDISPLAY\\fR, \\fBWAYLAND_DISPLAY\\fR\n"
      "The display the window opens on; the outputs need neither.\n"
      ".TP\n\\fBQT_QPA_PLATFORM\\fR\n"
      "Qt's platform, e.g. \\fBxcb\\fR or \\fBwayland\\fR, as \\fB\\-platform\\fR chooses it.\n"
      ".TP\n\\fBQT_SCALE_FACTOR\\fR\n"
      "Scales the window, and draws the pictures and videos at that many times the "
      "resolution.\n"
      ".SH EXAMPLES\n"
      "A closed orbit of slope 1/2 as a picture, without a window:\n"
      ".PP\n"
      ".nf\n"
      ".RS\n"
      "caromel \\-\\-start 0.1,0.2 \\-\\-velocity 0.004,0.002 \\-\\-picture half.png\n"
      ".RE\n"
      ".fi\n"
      ".SH SEE ALSO\n"
      "The application's help (F1) in its window.\n");
  return page;
}
