#pragma once

// The program's application object: the one place that catches what a command throws, so that
// an exception never unwinds through Qt's event loop. The user is told which command failed and
// the program carries on.
//
// Short of memory, telling the user must not need much more: the out-of-memory texts are made
// when the object is, a message box shows no icon it would have to look up then, and a message
// that cannot be shown goes to stderr. What cannot be recovered from ends the program with one
// line on stderr and exit status 1, never with a signal.

#include <QApplication>
#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <functional>

class QWidget;

// A dynamic property (a QString) naming the command that an object carries out, e.g. "Export
// Path". The main window sets it on its buttons, shortcuts and timer; a failure is named after
// the nearest object, from the event's receiver up its parents, that has it.
inline constexpr char KCommandNameProperty[] = "commandName";

class TCaromelApplication : public QApplication {
  Q_OBJECT

 public:
  // argc and argv must outlive the object, as for QApplication. Also brings up the platform's
  // accessibility bridge, which starts a D-Bus thread and waits for it: throws std::bad_alloc
  // when no thread can be started, which would leave that wait hanging for ever. Installs a
  // terminate handler that ends the program as EndProgram does.
  TCaromelApplication(int& argc, char** argv);

  // Delivers the event; an exception from its handler is reported and the event counts as
  // handled. Never throws.
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows a failed command's message. By default ShowError over the active window. A failure
  // while a message is still being shown is only logged, so that a command that keeps failing
  // (a timer's) cannot stack up boxes; one that throws is logged instead.
  std::function<void(const QString& message)> ReportFailure;

  // The command name of receiver or of its nearest named parent; empty when there is none.
  static QString CommandName(const QObject* receiver);

  // "\"Export Path\" failed: No space left on device.\nNothing was changed."; an empty command
  // reads "The last action".
  static QString FailureMessage(const QString& command, const QString& reason);

  // "The last action failed: not enough memory.\nNothing was changed.", made in advance.
  const QString& OutOfMemoryMessage() const { return FOutOfMemoryMessage; }

  // Shows text in a modal error box titled title over parent (may be null): a box with the
  // critical icon taken when the application object was made, an OK button without an icon. Never throws: when the box cannot be made or shown, the text
  // goes to stderr as one line, or, when even that needs memory that is not there, a line
  // made in advance.
  static void ShowError(QWidget* parent, const QString& title, const QString& text) noexcept;

  // Writes text to stderr as one line (a newline ends it); falls back as ShowError does.
  static void WriteLine(const QString& text) noexcept;

  // Ends the program now: line (ending in a newline) on stderr, then exit status 1 without
  // unwinding, destroying windows or running exit handlers, any of which could crash in the
  // state the failure left. For the program's start and for failures Qt cannot go on from.
  [[noreturn]] static void EndProgram(const char* line) noexcept;

  // The event loop (TTerminationSignals::Exec: a termination signal heard before it ran ends
  // the program with 128 + its number), except that an exception escaping the event loop (thrown by Qt's own
  // code outside any event handler, after which the loop cannot be re-entered) ends the
  // program as EndProgram does.
  static int RunEventLoop() noexcept;

 private:
  enum class TCause { Memory, Error, Unknown };
  void Report(const QObject* receiver, TCause cause, const char* what) noexcept;
  QString Reason(TCause cause, const char* what) const;

  bool FReporting = false;
  QString FOutOfMemoryMessage;
  QString FNotEnoughMemory;
  QPixmap FErrorIcon;
};

// Sends only Qt's errors to stderr: its remarks (on the environment, or on each step of a paint
// that failed short of memory, which the program reports in a line of its own) are not the
// user's business. For the program itself, before its application object is made.
void ShowOnlyQtErrors();
