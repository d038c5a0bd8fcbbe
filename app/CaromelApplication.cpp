/*
 * Wraps Qt's event delivery in a catch-all and turns whatever a handler throws into a message.
 * notify chooses the reason, Report adds the command's name found through the receiver's parents,
 * and ReportFailure shows the text. FReporting is set while a message is being shown, and a
 * failure that arrives then goes to the log instead.
 */
#include "app/CaromelApplication.h"

#include <QMessageBox>
#include <QScopedValueRollback>
#include <QVariant>
#include <exception>
#include <new>

TCaromelApplication::TCaromelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  ReportFailure = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          message);
  };
}

bool TCaromelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    Report(receiver, tr("not enough memory"));
  } catch (const std::exception& e) {
    Report(receiver, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    Report(receiver, tr("an unexpected error"));
  }
  return true;
}

QString TCaromelApplication::CommandName(const QObject* receiver) {
  for (const QObject* object = receiver; object; object = object->parent()) {
    const QVariant name = object->property(KCommandNameProperty);
    if (name.isValid()) return name.toString();
  }
  return {};
}

QString TCaromelApplication::FailureMessage(const QString& command, const QString& reason) {
  const QString what = command.isEmpty() ? tr("The last action") : u'"' + command + u'"';
  const QString because = reason.endsWith(u'.') ? reason : reason + u'.';
  return tr("%1 failed: %2\nNothing was changed.").arg(what, because);
}

void TCaromelApplication::Report(const QObject* receiver, const QString& reason) {
  const QString message = FailureMessage(CommandName(receiver), reason);
  if (FReporting) {
    qWarning("%s", qUtf8Printable(message));
    return;
  }
  // A message box runs its own event loop, so notify can be entered again before ReportFailure
  // returns. The rollback restores the flag even when ReportFailure throws.
  const QScopedValueRollback reporting(FReporting, true);
  ReportFailure(message);
}
