/*
 * Turns run records into JSON text and back. Reading takes a size-limited file through the JSON
 * parser, then a format and version check, then field by field into a record. The field readers
 * share one TFields object: each reports its problem there and returns at once, so a record may be
 * left half filled, and ParseRunFile looks for a problem before it hands the record out. Writing
 * builds the whole text in memory first. The field names stand once in the writer and once in the
 * readers, and the two must agree.
 */
#include "app/RunFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/CommandLine.h"
#include "app/FileNames.h"
#include "app/SafeFileWrite.h"

namespace {

// The largest 32-bit value, so a seed that passed the check fits uint32_t. A double holds whole
// numbers exactly up to 2^53, so no seed is rounded on its way through JSON.
constexpr std::int64_t KLargestSeed = 0xFFFF'FFFFll;

// Qt's JSON classes turn -0.0 into 0 both ways; a string keeps its sign.
QJsonValue CoordinateValue(double value) {
  // -0.0 == 0.0 holds, so only the sign bit tells the two apart; a plain 0 stays a JSON number.
  if (value == 0.0 && std::signbit(value)) return QStringLiteral("-0");
  return value;
}

QJsonArray PairValue(TVector2 pair) {
  return QJsonArray{CoordinateValue(pair.X), CoordinateValue(pair.Y)};
}

// A value as a message shows it: compact JSON, quoted like the command line's values.
QString ValueText(const QJsonValue& value) {
  QByteArray text;
  if (value.isArray()) {
    text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  } else if (value.isObject()) {
    text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  } else {
    // A QJsonDocument has an array or an object at its top, so a plain value is wrapped in an
    // array and the brackets are cut off again: true becomes [true], then true.
    text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2);
  }
  return QuotedValue(QString::fromUtf8(text));
}

// A coordinate: a JSON number, or a string holding a decimal number (the writer's "-0").
std::optional<double> CoordinateOf(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (!value.isString()) return std::nullopt;
  const QByteArray text = value.toString().toUtf8();
  double number = 0;
  const char* const end = text.constData() + text.size();
  const auto [at, error] = std::from_chars(text.constData(), end, number);
  // The number must fill the whole string, so "1.5x" and "1.5 " are refused. from_chars also reads
  // "inf" and "nan", which the last test turns away.
  if (error != std::errc() || at != end || !std::isfinite(number)) return std::nullopt;
  return number;
}

// Two coordinates, each within [lowest, highest], or strictly inside when open.
std::optional<TVector2> PairOf(const QJsonValue& value, double lowest, double highest, bool open) {
  // toArray gives an empty array for a value of another type, so it may come before the isArray
  // test.
  const QJsonArray array = value.toArray();
  if (!value.isArray() || array.size() != 2) return std::nullopt;
  double pair[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::optional<double> c = CoordinateOf(array[i]);
    if (!c) return std::nullopt;
    // With bounds of -8 and 8, open refuses 8 and takes 7.999; closed, 8 itself passes.
    const bool inside = open ? *c > lowest && *c < highest : *c >= lowest && *c <= highest;
    if (!inside) return std::nullopt;
    pair[i] = *c;
  }
  return TVector2{pair[0], pair[1]};
}

// A JSON number that is a whole number within [lowest, highest].
std::optional<std::int64_t> WholeOf(const QJsonValue& value, std::int64_t lowest,
                                    std::int64_t highest) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // The range is tested before the cast, because converting a double beyond int64_t's range is
  // undefined. Written as a negation, the test refuses NaN as well. 3.0 passes as 3, while 3.5
  // differs from its floor, 3, and is refused.
  if (!(number >= static_cast<double>(lowest) && number <= static_cast<double>(highest)) ||
      number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

QString Quoted(const char* field) {
  return QStringLiteral("\"%1\"").arg(QLatin1String(field));
}

// Reads the fields of a run file's object one at a time, keeping the first problem.
class TFields {
 public:
  explicit TFields(const QJsonObject& object) : FObject(object) {}

  const QString& Problem() const { return FProblem; }

  // The field's value; a missing field is a problem when required, else undefined.
  QJsonValue Take(const char* field, bool required) {
    // An absent key gives Undefined but an explicit null gives Null, so a null counts as present
    // and is left to the field's own check.
    const QJsonValue value = FObject.value(QLatin1String(field));
    if (value.isUndefined() && required) Fail(QStringLiteral("%1 is missing.").arg(Quoted(field)));
    return value;
  }

  // "<what> must <rule>, not <value>."
  template <typename T>
  bool Check(const std::optional<T>& read, const QString& what, const QString& rule,
             const QJsonValue& value) {
    // One arg call with three strings fills the places in a single pass, so a "%1" inside the
    // user's value is shown as typed. Callers may dereference read only after a true result.
    if (!read) Fail(QStringLiteral("%1 must %2, not %3.").arg(what, rule, ValueText(value)));
    return read.has_value();
  }

  void Fail(const QString& problem) {
    if (FProblem.isEmpty()) FProblem = problem;
  }

 private:
  // A reference, so the object must outlive this reader; in ParseRunFile it is declared just
  // before it.
  const QJsonObject& FObject;
  QString FProblem;
};

// No conversion is made: 1, "true" and null are refused rather than read as a flag.
std::optional<bool> FlagOf(const QJsonValue& value) {
  if (!value.isBool()) return std::nullopt;
  return value.toBool();
}

const QString KTrueOrFalse = QStringLiteral("be true or false");

// The view's flags, each as it is kept unless given.
void ReadView(TFields& fields, TViewOptions& view) {
  const QJsonValue value = fields.Take("view", false);
  if (value.isUndefined()) return;
  if (!value.isObject()) {
    fields.Fail(QStringLiteral("\"view\" must be an object of true/false flags, not %1.")
                    .arg(ValueText(value)));
    return;
  }
  const QJsonObject object = value.toObject();
  // Names paired with the members they set. They must match those RunFileBytes writes: a name that
  // is not listed here is ignored without a message.
  const std::pair<const char*, bool TViewOptions::*> flags[] = {
      {"trace", &TViewOptions::Trace},       {"density", &TViewOptions::Density},
      {"plot", &TViewOptions::Plot},         {"square", &TViewOptions::Square},
      {"markBall", &TViewOptions::MarkBall},
  };
  for (const auto& [name, flag] : flags) {
    const QJsonValue flagValue = object.value(QLatin1String(name));
    if (flagValue.isUndefined()) continue;
    const std::optional<bool> read = FlagOf(flagValue);
    if (!fields.Check(read, QStringLiteral("%1 in \"view\"").arg(Quoted(name)), KTrueOrFalse,
                      flagValue)) {
      return;
    }
    view.*flag = *read;
  }
}

// The format and version, so that another file, or a newer one, is told apart from a bad one.
bool ReadFormat(TFields& fields, const QJsonObject& object) {
  // Read directly rather than through Take, so that a missing "format" says the file is of another
  // kind, not that a field is missing.
  const QJsonValue format = object.value(QLatin1String("format"));
  if (format.isUndefined()) {
    fields.Fail(QStringLiteral("not a Caromel run file (no \"format\": \"%1\").")
                    .arg(QLatin1String(KRunFileFormat)));
    return false;
  }
  if (format.toString() != QLatin1String(KRunFileFormat)) {
    fields.Fail(QStringLiteral("not a Caromel run file (\"format\" is %1, not \"%2\").")
                    .arg(ValueText(format), QLatin1String(KRunFileFormat)));
    return false;
  }
  const QJsonValue value = fields.Take("version", true);
  if (value.isUndefined()) return false;
  // The upper bound is int's largest, not KRunFileVersion, so that a newer version passes this
  // check and gets its own message below. Versions from 1 up to KRunFileVersion are all read by
  // the same code.
  const std::optional<std::int64_t> version = WholeOf(value, 1, std::numeric_limits<int>::max());
  if (!fields.Check(version, Quoted("version"), QStringLiteral("be a whole number from 1"),
                    value)) {
    return false;
  }
  if (*version > KRunFileVersion) {
    fields.Fail(QStringLiteral("run file version %1 is newer than this Caromel reads (%2).")
                    .arg(*version)
                    .arg(KRunFileVersion));
    return false;
  }
  return true;
}

// The order matters in one place: "steps" must be read before "cursor", whose range comes from it.
TRunRecord ReadRun(TFields& fields) {
  TRunRecord run;
  // Each reading stops at the first problem: the later checks may depend on earlier fields.
  const auto required = [&](const char* field) { return fields.Take(field, true); };

  QJsonValue value = required("start");
  // A problem at this point can only be that Take found the field missing, since each earlier
  // failure has already returned. The same holds for the three required fields that follow.
  if (!fields.Problem().isEmpty()) return run;
  // Open range: a start at a bound is refused. The rule's text spells the numbers out, so it must
  // change together with TableHalfSize, as the velocity's must with WallTolerance.
  const std::optional<TVector2> start = PairOf(value, -TableHalfSize, TableHalfSize, true);
  if (!fields.Check(start, Quoted("start"),
                    QStringLiteral("hold two numbers, each greater than -8 and less than 8"),
                    value)) {
    return run;
  }
  run.Start = *start;

  value = required("velocity");
  if (!fields.Problem().isEmpty()) return run;
  // Closed range: each part may equal a bound, and 0, 0 passes too.
  const std::optional<TVector2> velocity = PairOf(value, -WallTolerance, WallTolerance, false);
  if (!fields.Check(velocity, Quoted("velocity"),
                    QStringLiteral("hold two numbers within -0.01 and 0.01"), value)) {
    return run;
  }
  run.Velocity = *velocity;

  value = required("steps");
  if (!fields.Problem().isEmpty()) return run;
  const std::optional<std::int64_t> steps = WholeOf(value, MinPathLength, MaxPathLength);
  if (!fields.Check(
          steps, Quoted("steps"),
          QStringLiteral("be a whole number from %1 to %2").arg(MinPathLength).arg(MaxPathLength),
          value)) {
    return run;
  }
  run.Steps = static_cast<std::int32_t>(*steps);

  value = required("model");
  if (!fields.Problem().isEmpty()) return run;
  std::optional<TPathModel> model;
  for (const TPathModel m : {TPathModel::Stepped, TPathModel::Exact}) {
    // ModelName also writes this field, so both directions agree on the spelling. A new model has
    // to be added to this list and to the message below.
    if (value.toString() == QLatin1String(ModelName(m))) model = m;
  }
  if (!fields.Check(model, Quoted("model"), QStringLiteral("be \"stepped\" or \"exact\""), value)) {
    return run;
  }
  run.Model = *model;

  // From here on the fields are optional: an absent one leaves what TRunRecord starts with, but
  // one that is present and wrong still refuses the whole file.
  if (value = fields.Take("speed", false); !value.isUndefined()) {
    const std::optional<std::int64_t> speed = WholeOf(value, 0, MaxSpeed);
    if (!fields.Check(speed, Quoted("speed"),
                      QStringLiteral("be a whole number from 0 to %1").arg(MaxSpeed), value)) {
      return run;
    }
    run.Speed = static_cast<std::int32_t>(*speed);
  }

  if (value = fields.Take("seed", false); !value.isUndefined()) {
    const std::optional<std::int64_t> seed = WholeOf(value, 0, KLargestSeed);
    if (!fields.Check(seed, Quoted("seed"),
                      QStringLiteral("be a whole number from 0 to %1").arg(KLargestSeed), value)) {
      return run;
    }
    run.Seed = static_cast<std::uint32_t>(*seed);
  }

  ReadView(fields, run.View);
  // ReadView returns nothing, so a bad flag shows only in the problem it recorded.
  if (!fields.Problem().isEmpty()) return run;

  if (value = fields.Take("cursor", false); !value.isUndefined()) {
    // Points count from 0: with 1000 steps the cursor may be 0 to 999.
    const std::optional<std::int64_t> cursor = WholeOf(value, 0, run.Steps - 1);
    if (!fields.Check(cursor, Quoted("cursor"),
                      QStringLiteral("be a whole number from 0 to %1 (the run's last point)")
                          .arg(run.Steps - 1),
                      value)) {
      return run;
    }
    run.Cursor = *cursor;
  }

  if (value = fields.Take("paused", false); !value.isUndefined()) {
    const std::optional<bool> paused = FlagOf(value);
    if (!fields.Check(paused, Quoted("paused"), KTrueOrFalse, value)) return run;
    run.Paused = *paused;
  }
  return run;
}

// "line L, column C" of a byte offset into text, the column counted in characters.
QString PlaceOf(const QByteArray& text, qsizetype offset) {
  // Keeps the offset within the text, so the line and column always name a place in it.
  offset = std::clamp<qsizetype>(offset, 0, text.size());
  const QByteArray before = text.left(offset);
  const qsizetype lineStart = before.lastIndexOf('\n') + 1;
  return QStringLiteral("line %1, column %2")
      .arg(before.count('\n') + 1)
      .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1);
}

// The name for a one-line message: bytes that are not text and control characters as '?'.
QString ShownName(const QString& path) {
  QString shown = ShownFileName(path);
  for (QChar& c : shown) {
    if (c.category() == QChar::Other_Control) c = u'?';
  }
  return shown;
}

// A result holds either a run or a problem; this is the form without a run.
TRunFileResult Refused(const QString& problem) {
  return TRunFileResult{std::nullopt, problem};
}

}  // namespace

QByteArray RunFileBytes(const TRunRecord& run) {
  // QJsonObject sorts its keys, so the file lists the fields by name, not in this order. The
  // readers look each one up by name and do not depend on it.
  QJsonObject object{
      {"format", QLatin1String(KRunFileFormat)},
      {"version", KRunFileVersion},
      {"start", PairValue(run.Start)},
      {"velocity", PairValue(run.Velocity)},
      {"steps", run.Steps},
      {"model", QLatin1String(ModelName(run.Model))},
      {"speed", run.Speed},
      {"view",
       QJsonObject{
           {"trace", run.View.Trace},
           {"density", run.View.Density},
           {"plot", run.View.Plot},
           {"square", run.View.Square},
           {"markBall", run.View.MarkBall},
       }},
      {"cursor", static_cast<qint64>(run.Cursor)},
      {"paused", run.Paused},
  };
  // Without a seed the key is left out rather than written as null, which ReadRun would refuse.
  // The cast picks one of QJsonValue's number constructors; an unsigned value would be ambiguous.
  if (run.Seed) object.insert(QLatin1String("seed"), static_cast<qint64>(*run.Seed));
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString WriteRunFile(const QString& path, const TRunRecord& run) {
  const QByteArray bytes = RunFileBytes(run);
  // A short write counts as a failure: unless the device takes every byte, the callback returns
  // false.
  return WriteFileSafely(path,
                         [&](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

// Touches no file: the name only goes in front of each refusal.
TRunFileResult ParseRunFile(const QByteArray& bytes, const QString& nameForMessages) {
  const auto refused = [&](const QString& problem) {
    return Refused(QStringLiteral("%1: %2").arg(nameForMessages, problem));
  };
  // A byte order mark, as some editors put before UTF-8, is not JSON but says nothing wrong.
  const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  // Catches a file of nothing but white space, with or without the mark, before the parser would
  // call it bad JSON.
  if (text.trimmed().isEmpty()) return refused(QStringLiteral("the file is empty."));
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    // The offset counts within text, where the mark is already gone, so the mark does not shift
    // the column.
    return refused(QStringLiteral("not JSON: %1 at %2.")
                       .arg(error.errorString(), PlaceOf(text, error.offset)));
  }
  if (!document.isObject()) {
    return refused(QStringLiteral("not a Caromel run file (a JSON array, not an object)."));
  }
  const QJsonObject object = document.object();
  TFields fields(object);
  TRunRecord run;
  if (ReadFormat(fields, object)) run = ReadRun(fields);
  // One test serves both readers: ReadFormat returns false only after it has recorded a problem.
  if (!fields.Problem().isEmpty()) return refused(fields.Problem());
  return TRunFileResult{run, {}};
}

TRunFileResult ReadRunFile(const QString& path) {
  const QString shown = ShownName(path);
  const auto cannot = [&](const QString& cause) {
    return Refused(QStringLiteral("Cannot read %1: %2.").arg(shown, cause));
  };
  // Reads errno when it is called, so it must be called straight after the failing system call,
  // before another call can change the value.
  const auto system = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
  const QString tooLarge = QStringLiteral("%1: larger than %2 KiB, too large for a run file.")
                               .arg(shown)
                               .arg(KRunFileMaxBytes / 1024);

  // Not blocking: a FIFO with no writer is refused below rather than waited on.
  const int descriptor =
      ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return cannot(system());
  // Closes the descriptor on every return below. It is made only after the open succeeded, so it
  // never holds a negative descriptor.
  struct TClose {
    int Descriptor;
    ~TClose() { ::close(Descriptor); }
  } const closer{descriptor};

  struct stat status {};
  // Asks about the open descriptor, not the path, so the answers hold for the very file read below
  // even if the path is replaced meanwhile.
  if (::fstat(descriptor, &status) != 0) return cannot(system());
  // Opening a folder for reading succeeds, so it has to be told apart here. It is tested before
  // the general case to get a clearer message.
  if (S_ISDIR(status.st_mode)) return cannot(QStringLiteral("it is a folder"));
  if (!S_ISREG(status.st_mode)) return cannot(QStringLiteral("not a regular file"));
  if (status.st_size > KRunFileMaxBytes) return Refused(tooLarge);

  // Up to one byte beyond the limit: a file that grew since is caught all the same.
  QByteArray bytes(KRunFileMaxBytes + 1, Qt::Uninitialized);
  qsizetype got = 0;
  // One read may return less than asked for, so it is repeated until the end of the file (0) or a
  // full buffer. A call interrupted by a signal has read nothing and is simply tried again.
  while (got < bytes.size()) {
    const ssize_t n =
        ::read(descriptor, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return cannot(system());
    if (n == 0) break;
    got += n;
  }
  // A file of exactly KRunFileMaxBytes leaves the spare byte unused and passes; one byte more
  // fills the buffer and is refused.
  if (got > KRunFileMaxBytes) return Refused(tooLarge);
  // Cuts off the part of the buffer that was never filled, which would otherwise reach the parser
  // as text.
  bytes.truncate(got);
  return ParseRunFile(bytes, shown);
}
