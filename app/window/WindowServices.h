#pragma once

// What the main window asks of the world outside it: the speed prompt, the file name
// prompt, the video's length, confirmations, error messages, the system beep, the memory for a
// new path, progress indications and worker threads. One interface, so that a test replaces
// all of it with one fake. Called on the user-interface thread only.

#include <QFileIconProvider>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/workspace/CoverageTable.h"
#include "app/outputs/VideoLength.h"

class QWidget;
class TReplay;
class TSceneView;
struct TRunStart;

// The progress of a long task, shown while this object lives.
class TProgressView {
 public:
  virtual ~TProgressView() = default;
  // Steps done so far, of the total it was shown with.
  virtual void SetDone(qint64 done) = 0;
};

// Work running on a thread of its own. Destroying this object waits until the work has ended.
class TWorkerThread {
 public:
  virtual ~TWorkerThread() = default;
};

class TWindowServices {
 public:
  virtual ~TWindowServices() = default;

  // Runs the modal speed dialog on text; returns whether OK was chosen, and only then puts
  // the edited text back.
  virtual bool QuerySpeed(QWidget* parent, QString& text) = 0;
  // Asks where to save; an empty result means the user cancelled.
  virtual QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                  const QString& filter) = 0;
  // Asks which existing file to open; an empty result means the user cancelled.
  virtual QString AskOpenFileName(QWidget* parent, const QString& caption,
                                  const QString& filter) = 0;
  // Shows a modal error message. Short of memory, it needs little of its own; a message that
  // cannot be shown goes to stderr instead. Never throws.
  virtual void ReportError(QWidget* parent, const QString& text) = 0;
  // The system beep that answers a speed entry that is not an integer.
  virtual void Beep() = 0;
  // Makes sure the replay's path has room for a whole run before anything else changes.
  // Throws std::bad_alloc when the memory is not there.
  virtual void ReservePath(TReplay& replay) = 0;
  // Makes room for the scene's density view before it is switched on. Throws std::bad_alloc
  // when the memory is not there.
  virtual void ReserveDensity(TSceneView& scene) = 0;
  // Shows the help (rich text) in a window of its own that stays open beside the main window.
  virtual void ShowHelp(QWidget* parent, const QString& title, const QString& html) = 0;
  // Shows the progress of a task of total steps beside the window, which stays usable. When
  // the user cancels, the view calls cancelled (once); the view may be destroyed from within it.
  virtual std::unique_ptr<TProgressView> ShowProgress(QWidget* parent, const QString& title,
                                                      const QString& text, qint64 total,
                                                      std::function<void()> cancelled) = 0;
  // Asks how long a video is to be: at the current speed, or a length in seconds. length comes
  // in as offered and, when OK was chosen, goes back as chosen. plan tells what a choice gives;
  // the dialog shows it (frames, length, estimated size) as the user changes the choice, and
  // takes OK only for a choice without a problem. Returns whether OK was chosen.
  virtual bool AskVideoLength(QWidget* parent, TVideoLength& length,
                              const std::function<TVideoPlan(const TVideoLength&)>& plan) = 0;
  // Asks question with Yes and No, No the default; returns whether Yes was chosen.
  virtual bool Confirm(QWidget* parent, const QString& title, const QString& question) = 0;
  // Runs work on a thread of its own, from now on. work must report its own failures (to
  // the user-interface thread); whatever it throws anyway ends it with one line on stderr, not
  // the program. Throws an exception for the user when no thread can be started; work does
  // not run then.
  virtual std::unique_ptr<TWorkerThread> StartWorker(std::function<void()> work) = 0;
  // Asks for a new run's start and velocity. run comes in as offered and, when OK was chosen,
  // goes back as typed: start coordinates within (-8, 8), velocity components within
  // [-0.01, 0.01], not both 0. Returns whether OK was chosen.
  // steps likewise: the run's length, MinPathLength..MaxPathLength.
  virtual bool AskNewRun(QWidget* parent, TRunStart& run, std::int32_t& steps) = 0;
  // Asks for a run's length in points; steps comes in as offered and, when OK was chosen, goes
  // back as typed, text for RunLength to read. Returns whether OK was chosen.
  virtual bool AskRunLength(QWidget* parent, std::int32_t steps, QString& typed) = 0;
  // Shows the coverage table of runs (one, or the compare view's two) beside the window, which
  // stays usable; the table is counted meanwhile.
  virtual void ShowCoverageTable(QWidget* parent, const std::vector<TCoverageRun>& runs) = 0;
};

// What our save dialogs show of each file: types by the name's extension alone, plain file and
// folder icons. Qt's own provider reads a file whose name it does not know to tell its type, on
// the interface thread: a name typed under /proc would read /proc/kmsg, which never ends.
class TNameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

// The real dialogs, message boxes, beep and allocation.
class TDesktopServices : public TWindowServices {
 public:
  bool QuerySpeed(QWidget* parent, QString& text) override;
  QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                          const QString& filter) override;
  QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& filter) override;
  void ReportError(QWidget* parent, const QString& text) override;
  void Beep() override;
  void ReservePath(TReplay& replay) override;
  void ReserveDensity(TSceneView& scene) override;
  void ShowHelp(QWidget* parent, const QString& title, const QString& html) override;
  std::unique_ptr<TProgressView> ShowProgress(QWidget* parent, const QString& title,
                                              const QString& text, qint64 total,
                                              std::function<void()> cancelled) override;
  bool AskVideoLength(QWidget* parent, TVideoLength& length,
                      const std::function<TVideoPlan(const TVideoLength&)>& plan) override;
  bool Confirm(QWidget* parent, const QString& title, const QString& question) override;
  std::unique_ptr<TWorkerThread> StartWorker(std::function<void()> work) override;
  bool AskNewRun(QWidget* parent, TRunStart& run, std::int32_t& steps) override;
  bool AskRunLength(QWidget* parent, std::int32_t steps, QString& typed) override;
  void ShowCoverageTable(QWidget* parent, const std::vector<TCoverageRun>& runs) override;
};
