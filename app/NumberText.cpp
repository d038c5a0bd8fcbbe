#include "app/NumberText.h"

#include <QLocale>
#include <cmath>

namespace {

bool IsBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

}  // namespace

// QLocale would also skip other white space (a newline, say); the command line's one rule
// does not.
std::optional<double> ParseNumber(QStringView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
  // The C locale: a decimal point, whatever the desktop's language.
  bool ok = false;
  const double value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}
