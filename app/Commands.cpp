/*
 * Builds one QAction for each command and uses it in three places: on the owner widget, where it
 * answers its keys, in a context menu, and in FGroups, from which HelpText makes its table. A
 * triggered action hands its handler to the runner given to the constructor instead of calling it
 * directly.
 */
#include "app/Commands.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include "app/CaromelApplication.h"

namespace {

QAction* MakeAction(QWidget& owner, const TCommand& command, const TCommands::TRunner& run) {
  auto* action = new QAction(command.Text, &owner);
  action->setShortcuts(command.Keys);
  action->setShortcutContext(Qt::WindowShortcut);
  action->setStatusTip(command.Description);
  action->setCheckable(command.Checkable);
  QStringList keyTexts;
  for (const QKeySequence& key : command.Keys)
    keyTexts << key.toString(QKeySequence::NativeText);
  action->setToolTip(command.Keys.isEmpty()
                         ? command.Text
                         : QStringLiteral("%1 (%2)\n%3")
                               .arg(command.Text, keyTexts.join(QStringLiteral(", ")),
                                    command.Description));
  action->setProperty(KCommandNameProperty, command.Text);
  QObject::connect(action, &QAction::triggered, &owner,
                   [run, handler = command.Handler, refresh = command.Refreshes] {
                     run(handler, refresh);
                   });
  // Ties the shortcuts to the owner's window.
  owner.addAction(action);
  return action;
}

}  // namespace

TCommands::TCommands(QWidget& owner, const std::vector<std::vector<TCommand>>& groups,
                     const TRunner& run) {
  FContextMenu = new QMenu(&owner);
  for (const std::vector<TCommand>& group : groups) {
    // Asking the menu, not counting groups, avoids a leading separator when the first group is
    // empty.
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

QString TCommands::HelpText(const QString& intro, const QString& outro) const {
  QString rows;
  for (const auto& group : FGroups) {
    for (const QAction* action : group) {
      QStringList keys;
      for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::NativeText).toHtmlEscaped();
      // The texts are escaped so that a key such as "<" is not read as markup. intro and outro go
      // in unescaped and may contain tags.
      rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td><td>%3</td></tr>")
                  .arg(action->text().toHtmlEscaped(), keys.join(QStringLiteral(", ")),
                       action->statusTip().toHtmlEscaped());
    }
  }
  return intro + QStringLiteral("<table cellspacing=\"4\">%1</table>").arg(rows) + outro;
}
