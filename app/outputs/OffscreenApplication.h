#pragma once

// The application a display-free command runs in: Qt's offscreen platform, which draws text
// and pictures with no display at all, only Qt's errors shown, and SIGTERM, SIGINT and SIGHUP
// ending the command as they end the window (128 + the signal's number, one line, no file left
// half written). One per process, alive while the command runs.

#include <QGuiApplication>
#include <memory>

class TOffscreenApplication {
 public:
  explicit TOffscreenApplication(const char* programPath);
  QGuiApplication& App() { return *FApp; }

 private:
  // Qt keeps these for the application's life.
  int FArgc = 3;
  char FPlatformOption[10] = "-platform";
  char FPlatform[10] = "offscreen";
  char* FArgv[4];
  std::unique_ptr<QGuiApplication> FApp;
};
