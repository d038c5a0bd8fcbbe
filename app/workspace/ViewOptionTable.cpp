/*
 * Answers each question about a view option by looking through one constant table, KRows, whose
 * rows point at the fields of TViewOptions. The command line's side matches a flag's name to a
 * row, then writes the row's field; ViewFlags goes the other way, from a view back to flags. The
 * window's side makes a command from a row and later finds its action again by the translated
 * command text, so that text is the key between the two.
 */
#include "app/workspace/ViewOptionTable.h"

#include <QAction>
#include <QCoreApplication>
#include <QVariant>
#include <array>

#include "app/startup/CaromelApplication.h"

namespace {

// The command texts are the window's own, translated in its context.
QString CommandString(const char* text) {
  // The context has to be the one the rows are marked with, or the lookup misses and gives back
  // the source text.
  return QCoreApplication::translate("TmainFrm", text);
}

// The rows' order is the order ViewFlags writes. FlagTurnsOff has to match the field's default in
// TViewOptions: Trace starts on, so its flag turns it off; a plain flag's row that disagreed would
// be written by ViewFlags and not restored by GiveFlag.
const std::array<TViewOptionRow, 6> KRows = {{
    {&TViewOptions::Trace, true, QT_TRANSLATE_NOOP("TmainFrm", "Show Trace"),
     Qt::CTRL | Qt::Key_T,
     QT_TRANSLATE_NOOP("TmainFrm",
                       "Shows the growing trace of every point, or the moving point alone."),
     "point", "Show the single moving point, not the trace.", "trace", true, nullptr, nullptr},
    {&TViewOptions::Density, false, QT_TRANSLATE_NOOP("TmainFrm", "Density View"),
     QKeyCombination(Qt::Key_V),
     QT_TRANSLATE_NOOP("TmainFrm",
                       "Shows how often the ball visited each pixel instead of the white trace, "
                       "with a legend of its colour scale."),
     "density", "Show the visit density, not the white trace.", "density", true, nullptr, nullptr},
    {&TViewOptions::Plot, false, QT_TRANSLATE_NOOP("TmainFrm", "Coverage Plot"),
     QKeyCombination(Qt::Key_C),
     QT_TRANSLATE_NOOP("TmainFrm",
                       "Shows how the share of the table visited grows with the steps, for both "
                       "models, and their values at the current step, over the table's top "
                       "right."),
     "plot", "Show the coverage plot of both models over the table's top right.", "plot", true, nullptr, nullptr},
    {&TViewOptions::Square, false, QT_TRANSLATE_NOOP("TmainFrm", "Square Table"),
     QKeyCombination(Qt::Key_Q),
     QT_TRANSLATE_NOOP("TmainFrm",
                       "Draws the table as a square, whole and centred, so that slopes look as "
                       "steep as they are; again to stretch it with the window."),
     "square",
     "Draw the table as a square, whole and centred, in the window and the picture and video.",
     "square", false, nullptr, nullptr},
    {&TViewOptions::MarkBall, false, QT_TRANSLATE_NOOP("TmainFrm", "Mark Ball"),
     QKeyCombination(Qt::Key_B),
     QT_TRANSLATE_NOOP("TmainFrm", "Rings the ball where it stands and marks the start point."),
     "mark-ball",
     "Ring the ball and mark the start point, in the window and the picture and video.",
     "markBall", false, nullptr, nullptr},
    {&TViewOptions::Light, false, QT_TRANSLATE_NOOP("TmainFrm", "Light Theme"),
     Qt::SHIFT | Qt::Key_L,
     QT_TRANSLATE_NOOP("TmainFrm",
                       "Shows a light table with a dark trace and dark texts, for a projector or "
                       "paper; again for the dark."),
     "theme",
     "Draw on a light table with a dark trace (light), or on black (dark, the default), in the "
     "picture, video and plots.",
     "lightTheme", false, "light", "dark"},
}};

}  // namespace

std::span<const TViewOptionRow> ViewOptionRows() {
  return KRows;
}

const TViewOptionRow& ViewOptionRowOf(bool TViewOptions::*field) {
  for (const TViewOptionRow& row : KRows) {
    if (row.Field == field) return row;
  }
  // Q_ASSERT_X does nothing in an ordinary release build, where a field without a row gets the
  // first row.
  Q_ASSERT_X(false, "ViewOptionRowOf", "a view option without a row");
  return KRows.front();
}

const TViewOptionRow* ViewOptionByFlag(QStringView name) {
  for (const TViewOptionRow& row : KRows) {
    if (name == QLatin1String(row.Flag)) return &row;
  }
  return nullptr;
}

bool FlagAsksFor(const TViewOptionRow& row, const TViewOptions& view) {
  // Measured against a freshly made TViewOptions, so a changed default there changes which flags
  // are written.
  return view.*row.Field != TViewOptions{}.*row.Field;
}

void GiveFlag(const TViewOptionRow& row, TViewOptions& view) {
  view.*row.Field = !row.FlagTurnsOff;
}

bool GiveFlagValue(const TViewOptionRow& row, QStringView value, TViewOptions& view) {
  // A plain flag has no values, so it is refused before either is compared.
  if (row.FlagValueOn == nullptr) return false;
  if (value == QLatin1String(row.FlagValueOn)) {
    view.*row.Field = true;
  } else if (value == QLatin1String(row.FlagValueOff)) {
    view.*row.Field = false;
  } else {
    return false;
  }
  return true;
}

QString ViewFlags(const TViewOptions& view) {
  QString flags;
  for (const TViewOptionRow& row : KRows) {
    if (!FlagAsksFor(row, view)) continue;
    // Each flag brings its own leading space, so the result can directly follow other text on a
    // command line: trace off and the light theme on give " --point --theme light".
    flags += QStringLiteral(" --") + QLatin1String(row.Flag);
    if (row.FlagValueOn != nullptr) {
      flags += u' ' + QLatin1String(view.*row.Field ? row.FlagValueOn : row.FlagValueOff);
    }
  }
  return flags;
}

TCommand ViewCommand(const TViewOptionRow& row, QAction** action, std::function<void()> handler) {
  TCommand command;
  command.Action = action;
  command.Text = CommandString(row.CommandText);
  command.Description = CommandString(row.CommandHelp);
  command.Keys = {QKeySequence(row.Key)};
  command.Checkable = true;
  command.Handler = std::move(handler);
  return command;
}

QAction* FindViewAction(const QObject& owner, const TViewOptionRow& row) {
  const QString name = CommandString(row.CommandText);
  // Direct children only: an action owned deeper, by a child widget, isn't found.
  for (QAction* action : owner.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    if (action->property(KCommandNameProperty).toString() == name) return action;
  }
  return nullptr;
}

void ShowViewInActions(const TViewOptions& view,
                       const std::vector<std::vector<QAction*>>& groups) {
  for (const TViewOptionRow& row : KRows) {
    const QString name = CommandString(row.CommandText);
    for (const std::vector<QAction*>& group : groups) {
      for (QAction* action : group) {
        // No stop at the first match: a command's action may stand in more than one group.
        // setChecked emits toggled when the state changes, but not triggered.
        if (action->property(KCommandNameProperty).toString() == name) {
          action->setChecked(view.*row.Field);
        }
      }
    }
  }
}
