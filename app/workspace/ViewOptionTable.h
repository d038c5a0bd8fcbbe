#pragma once

// The view options as one table: per option, the TViewOptions field it sets, the window's
// command that toggles it (its text, key and description; the command table makes the action
// from them), the command-line flag, the run file's key and the flag's help line. The actions'
// checked state, the command line, run files and Copy Run all read it, so an option is added
// as one row here plus its drawing.

#include <QKeySequence>
#include <QString>
#include <functional>
#include <span>
#include <vector>

#include "app/window/Commands.h"
#include "app/workspace/ViewOptions.h"

class QObject;

class QAction;

struct TViewOptionRow {
  // The field of TViewOptions the option sets.
  bool TViewOptions::*Field;
  // Whether the flag turns the field off: --point shows the single point, the trace off.
  bool FlagTurnsOff;
  // The window's command: its text (also the action's name), key and what it does.
  const char* CommandText;
  QKeyCombination Key;
  const char* CommandHelp;
  // The command-line flag, without its dashes, and its help line.
  const char* Flag;
  const char* FlagHelp;
  // The key in a run file's "view" object.
  const char* RunFileKey;
  // Whether the flag, given beside outputs, needs a picture or a video among them: alone with
  // the tables it is a slip for another option (--plot for --coverage-plot).
  bool NeedsAPicture;
  // For a flag that takes a value (--theme light|dark): the value that turns the field on and
  // the one that turns it off; null for a plain flag.
  const char* FlagValueOn;
  const char* FlagValueOff;
};

// Every view option, in the order the actions, the help and Copy Run list them.
std::span<const TViewOptionRow> ViewOptionRows();

// The row of a field of TViewOptions; every option's field has one.
const TViewOptionRow& ViewOptionRowOf(bool TViewOptions::*field);
// The row whose flag is name, or null.
const TViewOptionRow* ViewOptionByFlag(QStringView name);

// Whether the row's flag is part of a command line that asks for view: the field differs from
// a new view's.
bool FlagAsksFor(const TViewOptionRow& row, const TViewOptions& view);
// The view with the row's flag given.
void GiveFlag(const TViewOptionRow& row, TViewOptions& view);
// The view with the row's flag given with value (a flag that takes one); false, the view as it
// was, when the value is neither of the row's.
bool GiveFlagValue(const TViewOptionRow& row, QStringView value, TViewOptions& view);

// " --point --density ..." for every flag view asks for, in the table's order; empty for the
// default view.
QString ViewFlags(const TViewOptions& view);

// The row's command for the command table: checkable, its text, key and description from the
// row, running handler. action is where the window keeps the action.
TCommand ViewCommand(const TViewOptionRow& row, QAction** action, std::function<void()> handler);

// The row's action among owner's children (the window's actions), found by the command's name;
// null when owner has none.
QAction* FindViewAction(const QObject& owner, const TViewOptionRow& row);

// Checks each view option's action among groups (found by the command's name) as view has it.
void ShowViewInActions(const TViewOptions& view,
                       const std::vector<std::vector<QAction*>>& groups);
