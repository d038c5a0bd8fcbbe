#include "app/startup/CaromelApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QTimerEvent>
#include <new>
#include <stdexcept>
#include <string>

namespace {

TCaromelApplication* App() {
  return static_cast<TCaromelApplication*>(QApplication::instance());
}

const QEvent::Type KFail = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type KCount = static_cast<QEvent::Type>(QEvent::registerEventType());

// A command stand-in: fails in its event handler in the way it was told, and counts the events
// it handles.
class TCommand : public QObject {
 public:
  explicit TCommand(std::function<void()> fail, QObject* parent = nullptr)
      : QObject(parent), Fail(std::move(fail)) {}

  bool event(QEvent* e) override {
    if (e->type() == KFail) Fail();
    if (e->type() == KCount) ++Handled;
    return e->type() == KFail || e->type() == KCount || QObject::event(e);
  }

  std::function<void()> Fail;
  int Handled = 0;
};

class CaromelApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    shown = App()->ReportFailure;
    App()->ReportFailure = [this](const QString& message) { reports << message; };
  }
  void TearDown() override { App()->ReportFailure = shown; }

  static void Post(QObject* receiver, QEvent::Type type) {
    QCoreApplication::postEvent(receiver, new QEvent(type));
  }

  QStringList reports;
  std::function<void(const QString&)> shown;
};

struct FailureCase {
  const char* name;
  const char* ownName;     // the failing object's command name, if any
  const char* parentName;  // its parent's, if any
  std::function<void()> fail;
  const char* message;
};

class CaromelApplicationFailures : public CaromelApplication,
                                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CaromelApplicationFailures, AreReportedOnceByNameAndTheLoopGoesOn) {
  const FailureCase& c = GetParam();
  QObject parent;
  if (c.parentName) parent.setProperty(KCommandNameProperty, QString::fromUtf8(c.parentName));
  TCommand command(c.fail, &parent);
  if (c.ownName) command.setProperty(KCommandNameProperty, QString::fromUtf8(c.ownName));
  TCommand later([] {});

  Post(&command, KFail);
  Post(&later, KCount);
  Post(&command, KCount);
  QCoreApplication::processEvents();

  EXPECT_EQ(reports, QStringList{QString::fromUtf8(c.message)});
  EXPECT_EQ(later.Handled, 1) << "an event after the failure is still delivered";
  EXPECT_EQ(command.Handled, 1) << "the failed command still takes events";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaromelApplicationFailures,
    ::testing::Values(
        FailureCase{"named", "Export Path", nullptr,
                    [] { throw std::runtime_error("disk on fire"); },
                    "\"Export Path\" failed: disk on fire.\nNothing was changed."},
        FailureCase{"namedByItsParent", nullptr, "New Simulation",
                    [] { throw std::runtime_error("no path."); },
                    "\"New Simulation\" failed: no path.\nNothing was changed."},
        FailureCase{"ownNameBeforeParent", "Save Picture", "Window",
                    [] { throw std::runtime_error("x"); },
                    "\"Save Picture\" failed: x.\nNothing was changed."},
        FailureCase{"unnamed", nullptr, nullptr, [] { throw std::logic_error("broken"); },
                    "The last action failed: broken.\nNothing was changed."},
        FailureCase{"outOfMemory", "New Simulation", nullptr, [] { throw std::bad_alloc(); },
                    "\"New Simulation\" failed: not enough memory.\nNothing was changed."},
        FailureCase{"notAStandardException", "Set Speed", nullptr, [] { throw 42; },
                    "\"Set Speed\" failed: an unexpected error.\nNothing was changed."}),
    [](const auto& p) { return std::string(p.param.name); });

// The replay's timer: a slot that throws on a tick is reported under the timer's name, and the
// timer keeps running. The tick is delivered directly rather than waited for.
TEST_F(CaromelApplication, TimerSlotThatThrowsIsReportedAndTheTimerRuns) {
  QTimer timer;
  timer.setProperty(KCommandNameProperty, QStringLiteral("Replay"));
  int ticks = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks == 1) throw std::runtime_error("picture too large");
  });
  timer.start(1000);
  for (int i = 0; i < 2; ++i) {
    QTimerEvent tick(timer.timerId());
    QCoreApplication::sendEvent(&timer, &tick);
  }
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(reports, QStringList{"\"Replay\" failed: picture too large.\nNothing was changed."});
  EXPECT_TRUE(timer.isActive());
}

// While one failure is being shown (a message box runs its own event loop), a command that
// keeps failing must not stack up more boxes; once it is closed, failures are shown again.
TEST_F(CaromelApplication, FailureWhileOneIsShownIsNotShownOnTop) {
  TCommand command([] { throw std::runtime_error("again"); });
  command.setProperty(KCommandNameProperty, QStringLiteral("Replay"));
  App()->ReportFailure = [&](const QString& message) {
    reports << message;
    if (reports.size() > 1) return;
    Post(&command, KFail);
    QCoreApplication::processEvents();
  };
  Post(&command, KFail);
  QCoreApplication::processEvents();
  EXPECT_EQ(reports.size(), 1);

  Post(&command, KFail);
  QCoreApplication::processEvents();
  EXPECT_EQ(reports.size(), 2) << "reported again once the first report is closed";
}

// A report that cannot be shown, for want of memory like the failure it reports, goes to stderr
// as one line; nothing leaves the handler and the loop goes on.
TEST_F(CaromelApplication, ReportThatCannotBeShownGoesToStderr) {
  App()->ReportFailure = [](const QString&) { throw std::bad_alloc(); };
  TCommand command([] { throw std::bad_alloc(); });
  command.setProperty(KCommandNameProperty, QStringLiteral("New Simulation"));
  TCommand later([] {});
  testing::internal::CaptureStderr();
  Post(&command, KFail);
  Post(&later, KCount);
  EXPECT_NO_THROW(QCoreApplication::processEvents());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\"New Simulation\" failed: not enough memory. Nothing was changed.\n");
  EXPECT_EQ(later.Handled, 1);
}

// The error box: the message with one OK button of its own, which closes it; no standard
// button or icon that would be looked up in the icon theme when it is due.
TEST_F(CaromelApplication, ErrorBoxIsPlainWithItsOwnOkButton) {
  QString text;
  int buttons = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    buttons = static_cast<int>(box->buttons().size());
    EXPECT_EQ(box->standardButtons(), QMessageBox::NoButton);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    box->buttons().constFirst()->click();
  });
  TCaromelApplication::ShowError(nullptr, QStringLiteral("Caromel"), QStringLiteral("No room."));
  EXPECT_EQ(text, "No room.");
  EXPECT_EQ(buttons, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TCaromelApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
