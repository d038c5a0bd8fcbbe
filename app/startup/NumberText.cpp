#include "app/startup/NumberText.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <iterator>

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
  // The C locale: a decimal point, whatever the desktop's language, and no digit groups: "1,000"
  // would be a thousand to one reader and one to another.
  static const QLocale KReader = [] {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return c;
  }();
  bool ok = false;
  const double value = KReader.toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString ShortestText(double value) {
  char text[32];
  const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
  return QString::fromLatin1(text, written.ptr - text);
}
