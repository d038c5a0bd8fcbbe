#pragma once

// The window's commands that ask the user something before they change the workspace: a new
// run's start (New Run), the speed, the run's length, the coverage table, and the run files
// (Save Run, Open Run, a dropped file, Copy Run). Each asks through the window services, then
// runs one workspace command; a problem is reported, and changes nothing. User-interface
// thread only.

#include <QString>
#include <functional>

class QMimeData;
class QWidget;
class TWindowServices;
class TWorkspace;

class TAskCommands {
 public:
  // parent: the dialogs' parent. report: says a problem once the command ends.
  TAskCommands(TWindowServices& services, TWorkspace& workspace, QWidget& parent,
               std::function<void(const QString&)> report);

  // Asks for a start and velocity (and a length, every later run's too), offering the current
  // run's, and starts that run; Cancel changes nothing.
  void AskNewRun();
  // Asks for the points revealed per tick; a text that is no number beeps.
  void AskSpeed();
  // Asks for a length and makes the current run again from its start at it (a new run in the
  // history; later runs keep the length).
  void AskRunLength();
  // The coverage of both models at powers of ten for the run, or the compare view's pair.
  void ShowCoverageTable();
  void SaveRun();
  void OpenRunFromFile();
  void OpenRunFile(const QString& path);
  // The command that repeats the run as it is shown, on the clipboard.
  void CopyRun();
  // The first local run file among what is dragged, if any.
  static QString DraggedRunFile(const QMimeData* data);

 private:
  TWindowServices& FServices;
  TWorkspace& FWorkspace;
  QWidget& FParent;
  std::function<void(const QString&)> FReport;
};
