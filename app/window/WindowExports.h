#pragma once

// The window's exports: Save Picture, Export Path and Export Video. Each asks for a file (and a
// video for its length), then writes what the workspace shows: the picture at once, the path
// and the video as background jobs (TExportJob) behind a progress indication that can cancel
// them, one of each kind at a time. A failure says why and leaves no file. User-interface
// thread only.

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/outputs/VideoLength.h"

class QWidget;
class TExportJob;
class TProgressView;
class TWindowServices;
class TWorkspace;
struct TExportResult;

class TWindowExports : public QObject {
  Q_OBJECT

 public:
  enum class TKind { Path, Video };
  struct TWindowParts {
    // The dialogs' parent, whose client size and pixel ratio a video takes.
    QWidget* Window = nullptr;
    // What the screen shows above the panel, as Save Picture writes it.
    std::function<QImage()> ShownPicture;
    // Runs a step of an export as the window runs a command: then refreshes.
    std::function<void(const std::function<void()>&)> AsCommand;
    // Says a problem once the command that met it ends.
    std::function<void(const QString&)> SayProblem;
    // Says for a few seconds that a file was written.
    std::function<void(const QString&)> SayWritten;
  };

  TWindowExports(TWindowServices& services, const TWorkspace& workspace, TWindowParts window);
  // A job not yet done is abandoned, before the services its worker came from go.
  ~TWindowExports() override;

  void SavePicture();
  // The current run's path as CSV ("step,x,y").
  void ExportPath();
  // The sides shown from their start in the current view, at the window's client size and
  // pixel ratio, at the current speed or in a length asked for (offered again next time).
  void ExportVideo();
  bool Writing(TKind kind) const { return Job(kind).Job != nullptr; }
  // Closing the window: every job stops.
  void CancelAll();

 private:
  struct TRunningJob {
    TExportJob* Job = nullptr;  // a child of this object
    std::unique_ptr<TProgressView> Progress;
  };
  TRunningJob& Job(TKind kind) { return kind == TKind::Path ? FPath : FVideo; }
  const TRunningJob& Job(TKind kind) const { return kind == TKind::Path ? FPath : FVideo; }
  // Shows job's progress as "Writing NAME: N unit" under title, and ends it on Finished;
  // failed: the message's first line when it fails; written: what was written, "N frames, S s".
  void Follow(TKind kind, TExportJob* job, const QString& title, const QString& unit,
              const QString& failed, const QString& written);
  void Finish(TKind kind, const TExportResult& result, const QString& failed,
              const QString& written);

  TWindowServices& FServices;
  const TWorkspace& FWorkspace;
  TWindowParts FWindow;
  TVideoLength FVideoLength;  // the length the last video was asked for, offered again
  TRunningJob FPath;
  TRunningJob FVideo;
};
