/*
 * Hands Qt a made-up argument list that selects the offscreen platform, then ties termination
 * signals to the finished application.
 */
#include "app/outputs/OffscreenApplication.h"

#include "app/startup/CaromelApplication.h"
#include "app/startup/TerminationSignals.h"

TOffscreenApplication::TOffscreenApplication(const char* programPath)
    : FArgv{const_cast<char*>(programPath), FPlatformOption, FPlatform, nullptr} {
  ShowOnlyQtErrors();
  FApp = std::make_unique<QGuiApplication>(FArgc, FArgv);
  TTerminationSignals::Install(*FApp);
}
