#pragma once

// The manual page, caromel(1), in roff with the man(7) macros. Its options are --help's rows
// and its keys are the window's command table as the help lists it, so the page says what the
// program does and cannot drift from it; the build writes it with `caromel --manual-page`.

#include <QString>
#include <vector>

#include "app/startup/CommandLine.h"
#include "app/window/Commands.h"

struct TManualPageSource {
  QString Description;                              // CommandLineDescription()
  std::vector<TOptionHelp> Options;                 // OptionsHelp()
  std::vector<std::vector<TCommandHelp>> Commands;  // the window's commands, group by group
  QString WindowNotes;                              // the help's notes: HTML paragraphs
};

QString ManualPage(const TManualPageSource& source);

// Text as roff shows it literally: backslashes escaped, a line that would start with a control
// character guarded, and hyphens written as the minus sign that options and numbers need.
QString RoffText(const QString& text);
