#include "app/startup/QuotedValue.h"

QString QuotedValue(const QString& value) {
  constexpr qsizetype KShown = 60;
  const bool cut = value.size() > KShown;
  QString shown = value.left(KShown);
  // Never half a character: a surrogate pair stays whole or goes.
  if (cut && shown.back().isHighSurrogate()) shown.chop(1);
  // A newline or other control character would break the message's one line; a byte of a file
  // name that is not text (a lone surrogate, see DecodeFileName) cannot be shown.
  for (qsizetype i = 0; i < shown.size(); ++i) {
    QChar& c = shown[i];
    if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate() || c.category() == QChar::Other_Control) {
      c = u'?';
    }
  }
  if (cut) shown += QStringLiteral("...");
  return shown;
}
