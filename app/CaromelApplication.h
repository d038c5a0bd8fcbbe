#pragma once

// The program's application object: the one place that catches what a command throws, so that
// an exception never unwinds through Qt's event loop. The user is told which command failed and
// the program carries on.

#include <QApplication>
#include <QString>
#include <functional>

// A dynamic property (a QString) naming the command that an object carries out, e.g. "Export
// Path". The main window sets it on its buttons, shortcuts and timer; a failure is named after
// the nearest object, from the event's receiver up its parents, that has it.
inline constexpr char KCommandNameProperty[] = "commandName";

class TCaromelApplication : public QApplication {
  Q_OBJECT

 public:
  // argc and argv must outlive the object, as for QApplication.
  TCaromelApplication(int& argc, char** argv);

  // Delivers the event; an exception from its handler is reported and the event counts as
  // handled.
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows a failed command's message. By default a critical message box over the active window.
  // A failure while a message is still being shown is only logged, so that a command that keeps
  // failing (a timer's) cannot stack up boxes.
  std::function<void(const QString& message)> ReportFailure;

  // The command name of receiver or of its nearest named parent; empty when there is none.
  static QString CommandName(const QObject* receiver);

  // "\"Export Path\" failed: No space left on device.\nNothing was changed."; an empty command
  // reads "The last action".
  static QString FailureMessage(const QString& command, const QString& reason);

 private:
  void Report(const QObject* receiver, const QString& reason);

  bool FReporting = false;
};
