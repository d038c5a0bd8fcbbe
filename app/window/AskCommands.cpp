/*
 * Carries out the commands that need an answer from the user or a file before the workspace
 * changes, plus the coverage table and the copied command line. A command typically reads the
 * current run, asks through the window services, checks the answer and then hands the workspace a
 * start, a length or a whole run record. Giving up in a dialog returns early, while a failed file
 * operation or an unusable length goes to the report callback. Opening from the dialog ends in
 * OpenRunFile, which also takes a path directly.
 */
#include "app/window/AskCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "app/runs/RunCommand.h"
#include "app/runs/RunFile.h"
#include "app/window/WindowServices.h"
#include "app/workspace/CoverageTable.h"
#include "app/workspace/RunLength.h"
#include "app/workspace/Workspace.h"
#include "common/TessaryCommon.h"

TAskCommands::TAskCommands(TWindowServices& services, TWorkspace& workspace, QWidget& parent,
                           std::function<void(const QString&)> report)
    : FServices(services), FWorkspace(workspace), FParent(parent), FReport(std::move(report)) {}

void TAskCommands::AskNewRun() {
  TRunStart run = FWorkspace.OfferedStart();
  const TReplay& current = FWorkspace.Current();
  // With a run on show the dialog offers that run's own length, taken from its path; the
  // workspace's setting is offered only when there is none.
  std::int32_t steps = current.State() == TReplayState::NoRun
                           ? current.RunLength()
                           : static_cast<std::int32_t>(current.Path().size());
  if (!FServices.AskNewRun(&FParent, run, steps)) return;
  // The length typed is every later run's too, as Run Length makes it; kept when the run
  // cannot get its memory.
  const std::int32_t length = current.RunLength();
  // NewRunFrom is given the start alone, so the length has to be in the workspace before the call.
  FWorkspace.SetRunLength(steps);
  FWorkspace.NewRunFrom(run);
  if (FWorkspace.ChangedNothing()) FWorkspace.SetRunLength(length);
}

void TAskCommands::AskSpeed() {
  QString text = QString::number(FWorkspace.Current().Speed());
  FServices.QuerySpeed(&FParent, text);  // after Cancel, text still holds the current speed
  std::int32_t value = 0;
  // Cancel takes this branch too and sets the speed it already had.
  if (TryTextToInt32(text.toStdString(), value)) {
    FWorkspace.SetSpeed(value);
  } else {
    FServices.Beep();
  }
}

void TAskCommands::AskRunLength() {
  TRunRecord run = FWorkspace.CurrentRun();
  QString typed;
  if (!FServices.AskRunLength(&FParent, run.Steps, typed)) return;
  // Parse and Problem get the same text and the same limit, so the message explains the very
  // refusal made here.
  const std::optional<std::int32_t> steps =
      RunLength::Parse(typed.toStdString(), ValueLimits::AskedSteps);
  if (!steps) {
    FReport(
        QString::fromStdString(RunLength::Problem(typed.toStdString(), ValueLimits::AskedSteps)));
    return;
  }
  // Without a run there is nothing to repeat, so the length is only stored for later.
  if (FWorkspace.Current().State() == TReplayState::NoRun) {
    FWorkspace.SetRunLength(*steps);
    return;
  }
  // The same run from its start, as a run of its own in the history, in the view it has.
  run.Steps = *steps;
  // The record was copied from the run on show, so its position and pause must be reset for the
  // repeat to play from the start; its other fields go over unchanged.
  run.Cursor = 0;
  run.Paused = false;
  FWorkspace.OpenRun(run);
}

void TAskCommands::ShowCoverageTable() {
  const TWorkspace& w = FWorkspace;
  if (w.Current().State() == TReplayState::NoRun) return;
  // Packs one side for the table: its name, its start, its full length in steps and the points
  // revealed so far.
  const auto runOf = [](const char* name, const TReplay& replay) {
    return TCoverageRun{name, TRunStart{replay.StartPoint(), replay.StartVelocity()},
                        static_cast<std::int32_t>(replay.Path().size()), replay.PointsShown()};
  };
  std::vector<TCoverageRun> runs;
  if (w.SideCount() > 1 && w.Side(1).State() != TReplayState::NoRun) {
    // Side 1 is the left one and side 0 the right, so the order here is reversed to list them as
    // they stand on screen. A second side without a run falls through to the single unnamed entry.
    runs = {runOf("left", w.Side(1)), runOf("right", w.Side(0))};
  } else {
    runs = {runOf("", w.Side(0))};
  }
  FServices.ShowCoverageTable(&FParent, runs);
}

void TAskCommands::SaveRun() {
  if (FWorkspace.Current().State() == TReplayState::NoRun) return;
  // The run as it stands when asked, not when the dialog closes.
  const TRunRecord run = FWorkspace.CurrentRun();
  const QString fileName = FServices.AskSaveFileName(&FParent, QObject::tr("Save Run"),
                                                     QStringLiteral("caromel-run.caromel"),
                                                     QObject::tr("Caromel runs (*.caromel)"));
  if (fileName.isEmpty()) return;
  // An empty string means the file was written; anything else is the reason it was not.
  const QString problem = WriteRunFile(fileName, run);
  if (!problem.isEmpty()) FReport(QObject::tr("The run was not saved.\n%1").arg(problem));
}

void TAskCommands::OpenRunFromFile() {
  const QString fileName = FServices.AskOpenFileName(&FParent, QObject::tr("Open Run"),
                                                     QObject::tr("Caromel runs (*.caromel)"));
  if (!fileName.isEmpty()) OpenRunFile(fileName);
}

void TAskCommands::OpenRunFile(const QString& path) {
  const TRunFileResult file = ReadRunFile(path);
  // The workspace is touched only once a run has been read, so a file that fails leaves the
  // current run in place.
  if (!file.Run) {
    FReport(QObject::tr("The run was not opened.\n%1").arg(file.Problem));
    return;
  }
  FWorkspace.OpenRun(*file.Run);
}

void TAskCommands::CopyRun() {
  if (FWorkspace.Current().State() == TReplayState::NoRun) return;
  QString line = RunCommandLine(FWorkspace.CurrentRun());
  // The stretched view follows the window's outer size: a framed window's outputs are drawn
  // with its frame.
  const QWidget& window = *FParent.window();
  // What the frame adds around the client: 816 x 639 outside and 800 x 600 inside give 16x39.
  // Negative differences are raised to 0, and a window without a frame gets no option at all.
  const QSize frame = (window.frameGeometry().size() - window.size()).expandedTo(QSize(0, 0));
  if (frame != QSize(0, 0)) {
    line += QStringLiteral(" --window-frame %1x%2").arg(frame.width()).arg(frame.height());
  }
  QGuiApplication::clipboard()->setText(line);
}

QString TAskCommands::DraggedRunFile(const QMimeData* data) {
  // An empty result means there is no run file in the data, which covers null data and data
  // without URLs.
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    // Letter case is ignored, so "A.CAROMEL" counts; URLs that are not local are passed over, and
    // the first match wins.
    if (url.isLocalFile() &&
        url.toLocalFile().endsWith(QStringLiteral(".caromel"), Qt::CaseInsensitive))
      return url.toLocalFile();
  }
  return {};
}
