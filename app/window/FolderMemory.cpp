/*
 * Stores one folder per kind of file in the user's settings and gives it back for the next dialog
 * of that kind. Both functions derive the key from the filter with KeyOf, so they must be given
 * filters with the same first extension.
 */
#include "app/window/FolderMemory.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace FolderMemory {

namespace {

// The settings key of a kind: the first extension its filter offers ("png", "mp4", ...).
QString KeyOf(const QString& filter) {
  // "Pictures (*.png *.jpg)" gives "folders/png"; filters without such a pattern share
  // "folders/other".
  static const QRegularExpression KSuffix(QStringLiteral(R"(\*\.(\w+))"));
  const QRegularExpressionMatch suffix = KSuffix.match(filter);
  return QStringLiteral("folders/") +
         (suffix.hasMatch() ? suffix.captured(1) : QStringLiteral("other"));
}

QSettings Settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("caromel"),
                   QStringLiteral("caromel"));
}

}  // namespace

QString FolderFor(const QString& filter) {
  const QString folder = Settings().value(KeyOf(filter)).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

void Remember(const QString& filter, const QString& file) {
  // An empty name, as from a cancelled dialog, leaves the remembered folder alone.
  if (file.isEmpty()) return;
  QSettings settings = Settings();
  settings.setValue(KeyOf(filter), QFileInfo(file).absolutePath());
}

}  // namespace FolderMemory
