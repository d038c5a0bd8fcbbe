#pragma once

// One fake for everything the main window asks of the outside world: scripted answers to its
// prompts, a record of its messages and beeps, and memory that can be made to run out.

#include <QString>
#include <QStringList>
#include <new>
#include <optional>

#include "app/WindowServices.h"
#include "sim/Replay.h"

class TFakeServices : public TWindowServices {
 public:
  std::optional<QString> SpeedAnswer;  // nullopt: Cancel
  QString SaveAs;                      // what the save dialog answers; empty = Cancel
  bool FailReserve = false;
  bool FailDensity = false;
  QString HelpShown;  // the help's text when asked for
  QStringList Errors;
  int Beeps = 0;

  bool QuerySpeed(QWidget*, QString& text) override {
    if (!SpeedAnswer) return false;
    text = *SpeedAnswer;
    return true;
  }
  QString AskSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return SaveAs;
  }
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
};
