/*
 * Makes one QAction per command, owned by the window and shown in the context menu, and keeps them
 * in FGroups in the table's order. Triggering an action goes through the runner with the command's
 * handler and refresh flag. The help is read back from the actions rather than from the table, so
 * it shows their present text, shortcuts and status tip.
 */
#include "app/window/Commands.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include "app/startup/CaromelApplication.h"

namespace {

// The keys as a person writes them: the keypad's keys named as the main keyboard's ("+", not
// "Num++"), each name once.
QStringList KeyNames(const QList<QKeySequence>& keys) {
  QStringList names;
  for (const QKeySequence& key : keys) {
    QKeySequence plain = key;
    // Ctrl and plus on the keypad differs from the main keyboard's only in the keypad modifier, so
    // without it both give one name and the second is dropped below. Sequences of several strokes
    // keep theirs.
    if (key.count() == 1) {
      const QKeyCombination combination = key[0];
      plain = QKeySequence(QKeyCombination(combination.keyboardModifiers() & ~Qt::KeypadModifier,
                                           combination.key()));
    }
    const QString name = plain.toString(QKeySequence::NativeText);
    if (!names.contains(name)) names << name;
  }
  return names;
}

QAction* MakeAction(QWidget& owner, const TCommand& command, const TCommands::TRunner& run) {
  auto* action = new QAction(command.Text, &owner);
  action->setShortcuts(command.Keys);
  action->setShortcutContext(Qt::WindowShortcut);
  action->setStatusTip(command.Description);
  action->setCheckable(command.Checkable);
  action->setToolTip(command.Keys.isEmpty()
                         ? command.Text
                         : QStringLiteral("%1 (%2)\n%3")
                               .arg(command.Text, KeyNames(command.Keys).join(QStringLiteral(", ")),
                                    command.Description));
  action->setProperty(KCommandNameProperty, command.Text);
  // The lambda holds its own copies of run, the handler and the flag, so the table may go once the
  // constructor returns.
  QObject::connect(
      action, &QAction::triggered, &owner,
      [run, handler = command.Handler, refresh = command.Refreshes] { run(handler, refresh); });
  // Belonging to the owner, not just to a menu, is what lets the shortcuts work while no menu is
  // open.
  owner.addAction(action);
  return action;
}

}  // namespace

TCommands::TCommands(QWidget& owner, const std::vector<std::vector<TCommand>>& groups,
                     const TRunner& run) {
  FContextMenu = new QMenu(&owner);
  for (const std::vector<TCommand>& group : groups) {
    // The menu is empty only until its first action, so no separator leads it.
    if (!FContextMenu->isEmpty()) FContextMenu->addSeparator();
    std::vector<QAction*>& actions = FGroups.emplace_back();
    for (const TCommand& command : group) {
      QAction* action = MakeAction(owner, command, run);
      if (command.Action != nullptr) *command.Action = action;
      actions.push_back(action);
      FContextMenu->addAction(action);
    }
  }
}

std::vector<std::vector<TCommandHelp>> TCommands::HelpRows() const {
  std::vector<std::vector<TCommandHelp>> groups;
  for (const auto& group : FGroups) {
    std::vector<TCommandHelp>& rows = groups.emplace_back();
    for (const QAction* action : group) {
      rows.push_back({action->text(), KeyNames(action->shortcuts()).join(QStringLiteral(", ")),
                      action->statusTip()});
    }
  }
  return groups;
}

QString TCommands::HelpText(const QString& intro, const QString& outro) const {
  QString rows;
  for (const auto& group : HelpRows()) {
    for (const TCommandHelp& row : group) {
      // One arg call fills all three places, so a percent sign and digit inside a command's text
      // is not taken for a place.
      rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                  .arg(row.Text.toHtmlEscaped(), row.Keys.toHtmlEscaped(),
                       row.Description.toHtmlEscaped());
    }
  }
  return intro + QStringLiteral("<table cellspacing=\"4\">%1</table>").arg(rows) + outro;
}
