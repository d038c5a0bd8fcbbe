// Caromel: one ball on a frictionless square billiard table, integrated ahead and replayed.

#include <QApplication>

#include "app/mainWin.h"
#include "common/TessaryCommon.h"

int main(int argc, char** argv) {
  SeedUniformRandom();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Caromel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Caromel"));
  QApplication::setDesktopFileName(QStringLiteral("caromel"));
  TmainFrm mainFrm;
  mainFrm.show();
  return QApplication::exec();
}
