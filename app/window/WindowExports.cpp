/*
 * Turns what the window shows into files: a picture written at once, and a path or a video written
 * by a background job. The two job exports settle their questions on the interface thread first,
 * then give the worker values of its own and hand the job to Follow. Follow records it under its
 * kind and ties it to a progress view; on Finished, Finish clears the record and reports. That
 * record is the shared state: it tells whether a kind is being written, and Cancel alone does not
 * clear it.
 */
#include "app/window/WindowExports.h"

#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "app/outputs/ExportFiles.h"
#include "app/outputs/FileNames.h"
#include "app/outputs/RunVideo.h"
#include "app/window/ExportJob.h"
#include "app/window/ProgressText.h"
#include "app/window/WindowServices.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/Workspace.h"
#include "export/VideoFormat.h"

TWindowExports::TWindowExports(TWindowServices& services, const TWorkspace& workspace,
                               TWindowParts window)
    : QObject(window.Window),
      FServices(services),
      FWorkspace(workspace),
      FWindow(std::move(window)) {}

// The jobs are children and ~QObject would delete them too, but only after the members of this
// class are gone. Deleting null is harmless when nothing runs; the empty record also drops the
// progress view.
TWindowExports::~TWindowExports() {
  for (TKind kind : {TKind::Path, TKind::Video}) {
    delete Job(kind).Job;
    Job(kind) = {};
  }
}

// Only asks the jobs to stop: the records stay, so Writing remains true until Finish has run.
void TWindowExports::CancelAll() {
  for (TKind kind : {TKind::Path, TKind::Video}) {
    if (Job(kind).Job) Job(kind).Job->Cancel();
  }
}

void TWindowExports::SavePicture() {
  const QString fileName = FServices.AskSaveFileName(
      FWindow.Window, tr("Save Picture"), QStringLiteral("caromel.png"), tr("PNG images (*.png)"));
  if (fileName.isEmpty()) return;
  // Taken after the dialog has closed, so the picture shows the replay as it stands then, not as
  // it was when the command was given.
  const QImage picture = FWindow.ShownPicture();
  const QString problem = WritePngFile(picture, fileName);
  if (!problem.isEmpty()) {
    FWindow.SayProblem(tr("The picture was not saved.\n%1").arg(problem));
  } else {
    FWindow.SayWritten(tr("Wrote %1 (%2 x %3 pixels)")
                           .arg(QFileInfo(ShownFileName(fileName)).fileName())
                           .arg(picture.width())
                           .arg(picture.height()));
  }
}

void TWindowExports::ExportPath() {
  // Tested here as well as in the action's enabled state: Follow overwrites the record of its
  // kind, so a second job would put the first out of reach of Cancel, and Finish would take the
  // wrong one.
  if (Writing(TKind::Path)) return;
  const TReplay& current = FWorkspace.Current();
  if (current.Path().empty()) {
    FWindow.SayProblem(tr("There is no path to export yet: run \"New Simulation\" first."));
    return;
  }
  const QString fileName =
      FServices.AskSaveFileName(FWindow.Window, tr("Export Path"),
                                QStringLiteral("caromel-path.csv"), tr("CSV files (*.csv)"));
  if (fileName.isEmpty()) return;
  // The worker holds a replay of its own: the points stay however the window's change.
  auto work = [replay = std::make_shared<TReplay>(current.FromStart()), fileName](
                  const auto& progress, std::stop_token stop) {
    return TExportResult{.Problem = WritePathCsvFile(
                             replay->Path(), fileName,
                             [&progress](std::int64_t done, std::int64_t) { progress(done); },
                             stop)};
  };
  const auto points = static_cast<std::int64_t>(current.Path().size());
  Follow(TKind::Path, new TExportJob(FServices, fileName, points, std::move(work), this),
         tr("Export Path"), tr("points"), tr("The path was not exported."),
         tr("%1 points").arg(points));
}

void TWindowExports::ExportVideo() {
  if (Writing(TKind::Video)) return;
  const TWorkspace& w = FWorkspace;
  QWidget* window = FWindow.Window;
  if (w.Current().State() == TReplayState::NoRun) {
    FWindow.SayProblem(tr("There is no run to export yet: run \"New Simulation\" first."));
    return;
  }
  const QString fileName = FServices.AskSaveFileName(
      window, tr("Export Video"), QStringLiteral("caromel.mp4"), VideoDialogFilter());
  if (fileName.isEmpty()) return;
  // The ending of the name decides the format, not the filter chosen in the dialog.
  const std::optional<TVideoFormat> format = VideoFormatOfFileName(fileName);
  if (!format) {
    FWindow.SayProblem(
        tr("The video was not written.\n%1 does not name a video: the name must end in %2.")
            .arg(fileName, VideoExtensionsText()));
    return;
  }
  // Everything a choice of length needs, taken now: the dialog is modal, but the replay ticks.
  // In the compare view the video is the pair as the window shows it, as long as the longer run.
  const bool pair = w.SideCount() == 2 && w.Side(1).State() != TReplayState::NoRun;
  // LastSharedPoint counts from 0: a last point of 999 means 1000 points.
  const auto points = w.LastSharedPoint() + 1;
  const auto speed = static_cast<std::int32_t>(w.Current().Speed());
  const QSize client = window->size();
  // The video's table is the screen's: stretched with the outer size, frame included.
  const QSize windowFrame = window->frameGeometry().size() - client;
  const double ratio = window->devicePixelRatioF();
  // Each side is scaled to device pixels and rounded by itself, so the pair's width must be summed
  // after scaling: at ratio 1.5 two sides 401 wide give 602 + 602 = 1204, not 802 * 1.5 = 1203.
  const auto sideFrame = [client, ratio](int place) {
    return SceneLayout::PictureSize(SceneLayout::SideRect(client, place, 2).size()) * ratio;
  };
  const QSize frame =
      pair ? QSize(sideFrame(0).width() + sideFrame(1).width(), sideFrame(1).height())
           : SceneLayout::PictureSize(client) * ratio;
  // Serves both the dialog and the check after it, with points and speed fixed, so the plan acted
  // on is the one the dialog showed for that choice.
  const auto plan = [points, speed, format = *format, frame](const TVideoLength& length) {
    return PlanVideo(points, speed, length, format, frame);
  };
  // The dialog works on a copy: cancelling it keeps the earlier offer. An accepted length is
  // remembered even if the plan then has a problem or the long video is declined.
  TVideoLength length = FVideoLength;
  if (!FServices.AskVideoLength(window, length, plan)) return;
  FVideoLength = length;
  const TVideoPlan chosen = plan(length);
  if (!chosen.Problem.isEmpty()) {
    FWindow.SayProblem(tr("The video was not written.\n%1").arg(chosen.Problem));
    return;
  }
  if (chosen.Seconds > LongVideoSeconds &&
      !FServices.Confirm(window, tr("Export Video"),
                         tr("The video will last %1: %2.\nWrite it?")
                             .arg(DurationText(chosen.Seconds), DescribeVideoPlan(chosen)))) {
    return;
  }
  // The workers hold replays of their own, from the start at the chosen speed.
  const auto fromStart = [&chosen](const TReplay& side) {
    TReplay replay = side.FromStart();
    replay.SetSpeed(chosen.Speed);
    return replay;
  };
  // Stays null for a single run, which is how the worker chooses between the two writers. Side 1
  // is drawn on the left, the current run on the right.
  std::shared_ptr<TReplay> left;
  if (pair) left = std::make_shared<TReplay>(fromStart(w.Side(1)));
  auto right = std::make_shared<TReplay>(fromStart(w.Current()));
  // The progress total is that of the longer side: 300 and 450 frames give 450.
  const std::int64_t frames = std::max(left ? VideoFrameCount(*left) : 0, VideoFrameCount(*right));
  // Everything is captured by value, so resizing the window or changing the view during the
  // writing does not alter the video.
  auto work = [left, right, view = w.View(), client, windowFrame, ratio, fileName](
                  const auto& progress, std::stop_token stop) {
    const TVideoProgress told = [&progress](std::int64_t done, std::int64_t) { progress(done); };
    const TVideoResult result =
        left ? WritePairVideo(*left, *right, view, client, ratio, fileName, told, stop, nullptr,
                              windowFrame)
             : WriteRunVideo(*right, view, client, ratio, fileName, told, stop, nullptr,
                             windowFrame);
    return TExportResult{result.Cancelled, result.Problem};
  };
  Follow(TKind::Video, new TExportJob(FServices, fileName, frames, std::move(work), this),
         tr("Export Video"), tr("frames"), tr("The video was not written."),
         tr("%1 frames, %2 s").arg(frames).arg(QString::number(chosen.Seconds, 'f', 1)));
}

void TWindowExports::Follow(TKind kind, TExportJob* job, const QString& title, const QString& unit,
                            const QString& failed, const QString& written) {
  TRunningJob& running = Job(kind);
  // Stored before the progress view appears, because its cancel handler reaches the job through
  // this record.
  running.Job = job;
  // Cancel: the worker stops after the step it is on and says so; until then no other job of
  // this kind starts.
  running.Progress = FServices.ShowProgress(FWindow.Window, title,
                                            tr("Writing %1: %2 %3")
                                                .arg(QFileInfo(job->ShownName()).fileName())
                                                .arg(job->Total())
                                                .arg(unit),
                                            job->Total(), [this, kind] {
                                              Job(kind).Job->Cancel();
                                              // Closes the view at once but keeps the job, so
                                              // Writing still holds while the worker winds down.
                                              Job(kind).Progress.reset();
                                            });
  connect(job, &TExportJob::Progress, this, [this, kind](qint64 done) {
    // After Cancel the view is gone while steps already under way may still be reported.
    if (Job(kind).Progress) Job(kind).Progress->SetDone(done);
  });
  connect(job, &TExportJob::Finished, this,
          [this, kind, failed, written](const TExportResult& result) {
            FWindow.AsCommand([&] { Finish(kind, result, failed, written); });
          });
}

void TWindowExports::Finish(TKind kind, const TExportResult& result, const QString& failed,
                            const QString& written) {
  TRunningJob& running = Job(kind);
  // Read before the record is cleared, as the messages below need the name.
  const QString name = QFileInfo(running.Job->ShownName()).fileName();
  // This runs from the job's own Finished signal, so the job must not be deleted on the spot.
  running.Job->deleteLater();
  // Cleared before any message and before the refresh that follows the command, so the export can
  // be enabled again.
  running = {};
  if (result.Cancelled) return;
  if (!result.Problem.isEmpty()) {
    FWindow.SayProblem(QStringLiteral("%1\n%2").arg(failed, result.Problem));
  } else {
    FWindow.SayWritten(tr("Wrote %1 (%2)").arg(name, written));
  }
}
