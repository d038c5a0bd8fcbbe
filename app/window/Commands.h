#pragma once

// The window's commands as data: each one's text, keys, description, group, handler and
// whether it is checkable. From that table come the actions (a command is one QAction: its
// text, shortcuts, tooltip and state), the context menu in groups, and the help's list, so
// none of them can drift from the keys. User-interface thread only.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

struct TCommand {
  QAction** Action = nullptr;  // where the window keeps the command's action
  QString Text;
  QString Description;
  QList<QKeySequence> Keys;  // the first is the one menus show
  bool Checkable = false;
  std::function<void()> Handler;
  // Whether the command changes what the window shows, and so is followed by the window's
  // refresh. Commands that only read it (save a picture, show help) are not:
  // a refresh would move a running readout on between what was saved and what is on screen.
  bool Refreshes = true;
};

// One command as the help lists it: its text, its keys as a person writes them ("Ctrl+N, +")
// and what it does.
struct TCommandHelp {
  QString Text;
  QString Keys;
  QString Description;
};

class TCommands {
 public:
  // Runs a command's handler: the window's one way in, which refreshes what it shows after
  // when refresh is set.
  using TRunner = std::function<void(const std::function<void()>& handler, bool refresh)>;

  // Makes an action on owner (its shortcuts work anywhere in owner's window) for every command,
  // group by group, each running its handler through run when triggered.
  TCommands(QWidget& owner, const std::vector<std::vector<TCommand>>& groups, const TRunner& run);

  // Every command's action, in groups as the context menu and the help list them.
  const std::vector<std::vector<QAction*>>& Groups() const { return FGroups; }
  // The context menu: every action, a separator between groups. Owned by the owner.
  QMenu* ContextMenu() const { return FContextMenu; }
  // The help (HTML): the intro, a table of one row per command with its shortcuts and what it
  // does, then the outro.
  QString HelpText(const QString& intro, const QString& outro) const;
  // The help's rows, group by group.
  std::vector<std::vector<TCommandHelp>> HelpRows() const;

 private:
  std::vector<std::vector<QAction*>> FGroups;
  QMenu* FContextMenu = nullptr;
};
