#include "app/startup/CaromelApplication.h"

#include <QAccessible>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QThread>
#include <QVariant>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "app/startup/TerminationSignals.h"

namespace {

QtMessageHandler GPreviousMessages = nullptr;

// Qt draws large fills and converts large images on threads of its own pool, and the interface
// thread waits for them. When such a thread cannot be started (no memory for its stack), the
// work handed to it never runs and the interface thread would wait for ever: a frozen window that
// not even a termination signal reaches. The program cannot go on then, and ends in one line.
void Message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("QThread::start: Thread creation error")) &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    TCaromelApplication::EndProgram("caromel: not enough memory to go on: no thread could be "
                                    "started to draw the window\n");
  }
  if (GPreviousMessages) {
    GPreviousMessages(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
  }
}

// Written when not even a message's own bytes can be had.
constexpr char KUnshownLine[] = "caromel: not enough memory to show a message\n";

bool IsWantOfResources(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again ||
           e.code() == std::errc::not_enough_memory;
  } catch (...) {
    return false;
  }
}

std::terminate_handler GPreviousTerminate = nullptr;

// An exception that nothing caught, on any thread: for want of memory or of a thread, one line
// and status 1 rather than an abort; anything else stays the abort it was, for its core dump.
[[noreturn]] void Terminate() {
  const std::exception_ptr failure = std::current_exception();
  if (failure && IsWantOfResources(failure))
    TCaromelApplication::EndProgram("caromel: not enough memory to go on\n");
  if (GPreviousTerminate) GPreviousTerminate();
  std::abort();
}

bool CanStartThread() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

TCaromelApplication::TCaromelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  if (!GPreviousTerminate) GPreviousTerminate = std::set_terminate(&Terminate);
  if (!GPreviousMessages) GPreviousMessages = qInstallMessageHandler(&Message);
  FNotEnoughMemory = tr("not enough memory");
  FOutOfMemoryMessage = FailureMessage(QString(), FNotEnoughMemory);
  // Taken now: looking it up in the icon theme when a message is due may need memory that is
  // not there then.
  const QStyle* style = QApplication::style();
  const int iconSize = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
  FErrorIcon = style->standardIcon(QStyle::SP_MessageBoxCritical)
                   .pixmap(QSize(iconSize, iconSize), QGuiApplication::devicePixelRatio());
  ReportFailure = [](const QString& message) {
    ShowError(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
  };
  // The first accessible name set would bring up the accessibility bridge, whose D-Bus thread
  // the interface thread then waits for, for ever if it cannot start. Brought up here, right
  // after a thread could be started, so that it cannot come to that later.
  if (!CanStartThread()) throw std::bad_alloc();
  QAccessible::isActive();
}

bool TCaromelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    Report(receiver, TCause::Memory, nullptr);
  } catch (const std::exception& e) {
    Report(receiver, TCause::Error, e.what());
  } catch (...) {
    Report(receiver, TCause::Unknown, nullptr);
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

QString TCaromelApplication::Reason(TCause cause, const char* what) const {
  switch (cause) {
    case TCause::Memory:
      return FNotEnoughMemory;
    case TCause::Error:
      return QString::fromLocal8Bit(what);
    case TCause::Unknown:
      break;
  }
  return tr("an unexpected error");
}

void TCaromelApplication::Report(const QObject* receiver, TCause cause,
                                 const char* what) noexcept {
  QString message;
  try {
    message = FailureMessage(CommandName(receiver), Reason(cause, what));
  } catch (...) {
    // Shared, not copied: this needs no memory.
    message = FOutOfMemoryMessage;
  }
  if (FReporting) {
    try {
      qWarning("%s", qUtf8Printable(message));
    } catch (...) {
      std::fputs(KUnshownLine, stderr);
    }
    return;
  }
  const QScopedValueRollback reporting(FReporting, true);
  try {
    if (ReportFailure) ReportFailure(message);
  } catch (...) {
    WriteLine(message);
  }
}

void TCaromelApplication::ShowError(QWidget* parent, const QString& title,
                                   const QString& text) noexcept {
  try {
    QMessageBox box(QMessageBox::NoIcon, title, text,
                    QMessageBox::NoButton, parent);
    if (const auto* app = qobject_cast<TCaromelApplication*>(QCoreApplication::instance()))
      box.setIconPixmap(app->FErrorIcon);
    // A button of our own: a standard one may ask the icon theme for its icon.
    QPushButton* ok = box.addButton(tr("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
  } catch (...) {
    WriteLine(text);
  }
}

void TCaromelApplication::WriteLine(const QString& text) noexcept {
  try {
    QByteArray line = text.toLocal8Bit();
    line.replace('\n', ' ');
    line.append('\n');
    std::fputs(line.constData(), stderr);
  } catch (...) {
    std::fputs(KUnshownLine, stderr);
  }
}

void TCaromelApplication::EndProgram(const char* line) noexcept {
  std::fputs(line, stderr);
  std::fflush(stderr);
  _exit(1);
}

int TCaromelApplication::RunEventLoop() noexcept {
  try {
    return TTerminationSignals::Exec();
  } catch (const std::bad_alloc&) {
    EndProgram("caromel: not enough memory to go on\n");
  } catch (...) {
    EndProgram("caromel: an unexpected error in the window system; the program ends\n");
  }
}

void ShowOnlyQtErrors() {
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
  });
}
