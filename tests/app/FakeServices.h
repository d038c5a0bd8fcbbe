#pragma once

// One fake for everything the main window asks of the outside world: scripted answers to its
// prompts, a record of its messages, beeps and progress, memory that can be made to run out,
// and worker threads that can be held at their start.

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "app/window/WindowServices.h"
#include "sim/Replay.h"

// The latest progress shown, as the window left it.
struct TFakeProgress {
  QString Title;
  QString Text;
  qint64 Total = 0;
  qint64 Done = 0;
  bool Shown = false;  // the view exists
  std::function<void()> Cancelled;
  // What the user's Cancel does: nothing once the view has gone.
  void Cancel() {
    if (!Shown) return;
    const std::function<void()> cancelled = Cancelled;  // the view may go from within it
    cancelled();
  }
};

// Where workers wait before their work while the gate is shut.
class TWorkerGate {
 public:
  void Open() {
    {
      std::lock_guard lock(FMutex);
      FOpen = true;
    }
    FOpened.notify_all();
  }
  void Wait() {
    std::unique_lock lock(FMutex);
    FOpened.wait(lock, [this] { return FOpen; });
  }

 private:
  std::mutex FMutex;
  std::condition_variable FOpened;
  bool FOpen = false;
};

class TFakeServices : public TWindowServices {
 public:
  std::optional<QString> SpeedAnswer;  // nullopt: Cancel
  QString SaveAs;                      // what the save dialog answers; empty = Cancel
  QString OpenAs;                      // what the open dialog answers; empty = Cancel
  bool FailReserve = false;
  bool FailDensity = false;
  QString HelpShown;  // the help's text when asked for
  QStringList Errors;
  int Beeps = 0;
  TFakeProgress Progress;
  int ProgressShown = 0;  // progress views made
  // The video's length dialog: the choice it answers (nullopt: OK on what it offers) or Cancel,
  // and what it said of the choice.
  std::optional<TVideoLength> VideoLength;
  bool CancelVideoLength = false;
  std::optional<TVideoPlan> VideoPlanShown;
  // Confirmations: the answer, and the questions asked.
  bool ConfirmAnswer = true;
  QStringList Confirmations;
  // While set, each worker waits here before its work; destroying the worker opens it, so that
  // a window closed meanwhile is not held up.
  std::shared_ptr<TWorkerGate> WorkerGate;

  bool QuerySpeed(QWidget*, QString& text) override {
    if (!SpeedAnswer) return false;
    text = *SpeedAnswer;
    return true;
  }
  QString AskSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return SaveAs;
  }
  QString AskOpenFileName(QWidget*, const QString&, const QString&) override { return OpenAs; }
  void ReportError(QWidget*, const QString& text) override { Errors << text; }
  void Beep() override { ++Beeps; }
  void ReservePath(TReplay& replay) override {
    if (FailReserve) throw std::bad_alloc();
    replay.ReservePath();
  }
  void ReserveDensity(TSceneView&) override {
    if (FailDensity) throw std::bad_alloc();
  }
  void ShowHelp(QWidget*, const QString&, const QString& html) override { HelpShown = html; }

  bool AskVideoLength(QWidget*, TVideoLength& length,
                      const std::function<TVideoPlan(const TVideoLength&)>& plan) override {
    const TVideoLength chosen = VideoLength.value_or(length);
    VideoPlanShown = plan(chosen);
    if (CancelVideoLength) return false;
    length = chosen;
    return true;
  }
  bool Confirm(QWidget*, const QString&, const QString& question) override {
    Confirmations << question;
    return ConfirmAnswer;
  }
  std::unique_ptr<TProgressView> ShowProgress(QWidget*, const QString& title, const QString& text,
                                              qint64 total,
                                              std::function<void()> cancelled) override {
    ++ProgressShown;
    Progress = {title, text, total, 0, true, std::move(cancelled)};
    return std::make_unique<TView>(Progress);
  }
  std::unique_ptr<TWorkerThread> StartWorker(std::function<void()> work) override {
    return std::make_unique<TWorker>(WorkerGate, std::move(work));
  }

  // The new run's dialog: the run it answers (nullopt: OK on what it offers) or Cancel, and the
  // run it was offered.
  std::optional<TRunStart> NewRun;
  bool CancelNewRun = false;
  std::optional<TRunStart> NewRunOffered;
  std::optional<QString> RunLengthAnswer;  // nullopt: Cancel
  std::optional<std::int32_t> RunLengthOffered;
  std::optional<std::int32_t> NewRunSteps;  // nullopt: the length offered
  std::optional<std::int32_t> NewRunStepsOffered;
  std::vector<TCoverageRun> CoverageTableRuns;  // the runs of the last table shown
  bool AskRunLength(QWidget*, std::int32_t steps, QString& typed) override {
    RunLengthOffered = steps;
    if (!RunLengthAnswer) return false;
    typed = *RunLengthAnswer;
    return true;
  }
  void ShowCoverageTable(QWidget*, const std::vector<TCoverageRun>& runs) override {
    CoverageTableRuns = runs;
  }
  bool AskNewRun(QWidget*, TRunStart& run, std::int32_t& steps) override {
    NewRunOffered = run;
    NewRunStepsOffered = steps;
    if (CancelNewRun) return false;
    run = NewRun.value_or(run);
    steps = NewRunSteps.value_or(steps);
    return true;
  }

 private:
  class TView : public TProgressView {
   public:
    explicit TView(TFakeProgress& record) : FRecord(record) {}
    ~TView() override { FRecord.Shown = false; }
    void SetDone(qint64 done) override { FRecord.Done = done; }

   private:
    TFakeProgress& FRecord;
  };
  class TWorker : public TWorkerThread {
   public:
    TWorker(std::shared_ptr<TWorkerGate> gate, std::function<void()> work)
        : FGate(std::move(gate)), FThread([gate = FGate, work = std::move(work)] {
            if (gate) gate->Wait();
            work();
          }) {}
    ~TWorker() override {
      if (FGate) FGate->Open();
      FThread.join();
    }

   private:
    std::shared_ptr<TWorkerGate> FGate;
    std::thread FThread;
  };
};
