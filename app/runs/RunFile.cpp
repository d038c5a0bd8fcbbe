#include "app/runs/RunFile.h"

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

#include "app/startup/QuotedValue.h"
#include "app/outputs/FileNames.h"
#include "app/startup/NumberText.h"
#include "app/outputs/SafeFileWrite.h"
#include "app/startup/ValueLimits.h"

namespace {

constexpr std::int64_t KLargestSeed = 0xFFFF'FFFFll;

// Qt's JSON classes turn -0.0 into 0 both ways; a string keeps its sign.
QJsonValue CoordinateValue(double value) {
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
  if (error != std::errc() || at != end || !std::isfinite(number)) return std::nullopt;
  return number;
}

// Two coordinates, each within [lowest, highest], or strictly inside when open.
std::optional<TVector2> PairOf(const QJsonValue& value, double lowest, double highest, bool open) {
  const QJsonArray array = value.toArray();
  if (!value.isArray() || array.size() != 2) return std::nullopt;
  double pair[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::optional<double> c = CoordinateOf(array[i]);
    if (!c) return std::nullopt;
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
  if (!(number >= static_cast<double>(lowest) && number <= static_cast<double>(highest)) ||
      number != std::floor(number)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

std::optional<bool> FlagOf(const QJsonValue& value) {
  if (!value.isBool()) return std::nullopt;
  return value.toBool();
}

std::optional<QJsonObject> ObjectOf(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  return value.toObject();
}

std::optional<TPathModel> ModelOf(const QJsonValue& value) {
  for (const TPathModel model : {TPathModel::Stepped, TPathModel::Exact}) {
    if (value.toString() == QLatin1String(ModelName(model))) return model;
  }
  return std::nullopt;
}

// Reads a run file's fields one at a time. The first problem is kept and every later read
// gives nothing, so that a check may rely on the fields read before it.
class TFields {
 public:
  const QString& Problem() const { return FProblem; }

  void Fail(const QString& problem) {
    if (FProblem.isEmpty()) FProblem = problem;
  }

  // The field of object read by parse, which gives nothing for a value that breaks rule: "<what>
  // must <rule>, not <value>." A missing field gives nothing, and is a problem when required.
  template <typename TParse>
  auto Read(const QJsonObject& object, const char* field, const QString& what, bool required,
            const TParse& parse, const QString& rule) -> decltype(parse(QJsonValue())) {
    if (!FProblem.isEmpty()) return std::nullopt;
    const QJsonValue value = object.value(QLatin1String(field));
    if (value.isUndefined()) {
      if (required) Fail(QStringLiteral("%1 is missing.").arg(what));
      return std::nullopt;
    }
    auto read = parse(value);
    if (!read) Fail(QStringLiteral("%1 must %2, not %3.").arg(what, rule, ValueText(value)));
    return read;
  }
  template <typename TParse>
  auto Read(const QJsonObject& object, const char* field, bool required, const TParse& parse,
            const QString& rule) -> decltype(parse(QJsonValue())) {
    return Read(object, field, QStringLiteral("\"%1\"").arg(QLatin1String(field)), required, parse,
                rule);
  }

 private:
  QString FProblem;
};

const QString KTrueOrFalse = QStringLiteral("be true or false");

// A start and a velocity by the limits every other reader uses.
std::optional<TVector2> StartOf(const QJsonValue& value) {
  const TNumberRange& range = ValueLimits::StartCoordinate;
  return PairOf(value, range.Lowest, range.Highest, range.Open);
}
std::optional<TVector2> VelocityOf(const QJsonValue& value) {
  const TNumberRange& range = ValueLimits::VelocityComponent;
  return PairOf(value, range.Lowest, range.Highest, range.Open);
}
QString StartRule() {
  return QStringLiteral("hold two numbers, each %1").arg(ValueLimits::StartCoordinate.Words());
}
QString VelocityRule() {
  const TNumberRange& range = ValueLimits::VelocityComponent;
  return QStringLiteral("hold two numbers within %1 and %2")
      .arg(ShortestText(range.Lowest), ShortestText(range.Highest));
}
QString WholeRule(const TWholeRange& range) {
  return QStringLiteral("be a whole number %1").arg(range.Words());
}

// A velocity of zero length, which no path can be made from, is refused as the command line
// and the dialogs refuse it: "<what> must not be [0,0]: the ball would never move."
void RefuseStill(TFields& fields, const QJsonObject& object, const QString& what,
                 const std::optional<TVector2>& velocity) {
  if (!velocity || ValueLimits::Moves(*velocity)) return;
  fields.Fail(QStringLiteral("%1 must not be %2: %3.")
                  .arg(what, ValueText(object.value(QLatin1String("velocity"))),
                       ValueLimits::NeverMoves()));
}

// The format and version, so that another file, or a newer one, is told apart from a bad one.
bool ReadFormat(TFields& fields, const QJsonObject& object) {
  const QJsonValue format = object.value(QLatin1String("format"));
  if (format.toString() != QLatin1String(KRunFileFormat)) {
    fields.Fail(format.isUndefined()
                    ? QStringLiteral("not a Caromel run file (no \"format\": \"%1\").")
                          .arg(QLatin1String(KRunFileFormat))
                    : QStringLiteral("not a Caromel run file (\"format\" is %1, not \"%2\").")
                          .arg(ValueText(format), QLatin1String(KRunFileFormat)));
    return false;
  }
  const std::optional<std::int64_t> version = fields.Read(
      object, "version", true,
      [](const QJsonValue& v) { return WholeOf(v, 1, std::numeric_limits<int>::max()); },
      QStringLiteral("be a whole number from 1"));
  if (!version) return false;
  if (*version > KRunFileVersion) {
    fields.Fail(QStringLiteral("run file version %1 is newer than this Caromel reads (%2).")
                    .arg(*version)
                    .arg(KRunFileVersion));
    return false;
  }
  return true;
}

// The run shown beside: "compare": "models", or the left run's own start, velocity, steps,
// model and seed; none when missing.
void ReadCompare(TFields& fields, const QJsonObject& object, TCompareRecord& compare) {
  const QJsonValue value = object.value(QLatin1String("compare"));
  if (value.isUndefined()) return;
  if (value.toString() == QLatin1String("models")) {
    compare.With = TCompareWith::OtherModel;
    return;
  }
  if (!value.isObject()) {
    fields.Fail(QStringLiteral("\"compare\" must be \"models\" or the left run's object, not %1.")
                    .arg(ValueText(value)));
    return;
  }
  const QJsonObject left = value.toObject();
  const auto what = [](const char* field) {
    return QStringLiteral("\"%1\" in \"compare\"").arg(QLatin1String(field));
  };
  const auto start = fields.Read(left, "start", what("start"), true, StartOf, StartRule());
  const auto velocity =
      fields.Read(left, "velocity", what("velocity"), true, VelocityOf, VelocityRule());
  RefuseStill(fields, left, what("velocity"), velocity);
  const auto steps = fields.Read(
      left, "steps", what("steps"), true,
      [](const QJsonValue& v) {
        return WholeOf(v, ValueLimits::Steps.Lowest, ValueLimits::Steps.Highest);
      },
      WholeRule(ValueLimits::Steps));
  const auto model = fields.Read(left, "model", what("model"), true, ModelOf,
                                 QStringLiteral("be \"stepped\" or \"exact\""));
  const auto seed = fields.Read(
      left, "seed", what("seed"), false,
      [](const QJsonValue& v) { return WholeOf(v, 0, KLargestSeed); },
      QStringLiteral("be a whole number from 0 to %1").arg(KLargestSeed));
  if (!start || !velocity || !steps || !model || !fields.Problem().isEmpty()) return;
  compare.With = TCompareWith::Run;
  compare.Start = *start;
  compare.Velocity = *velocity;
  compare.Steps = static_cast<std::int32_t>(*steps);
  compare.Model = *model;
  if (seed) compare.Seed = static_cast<std::uint32_t>(*seed);
}

// What is missing of the replay and the view stays as a new record has it.
void ReadRun(TFields& fields, const QJsonObject& object, TRunRecord& run) {
  const auto whole = [](std::int64_t lowest, std::int64_t highest) {
    return [=](const QJsonValue& v) { return WholeOf(v, lowest, highest); };
  };
  const auto wholeRule = [](std::int64_t lowest, std::int64_t highest) {
    return QStringLiteral("be a whole number from %1 to %2").arg(lowest).arg(highest);
  };

  const auto start = fields.Read(object, "start", true, StartOf, StartRule());
  if (start) run.Start = *start;
  const auto velocity = fields.Read(object, "velocity", true, VelocityOf, VelocityRule());
  RefuseStill(fields, object, QStringLiteral("\"velocity\""), velocity);
  if (velocity) run.Velocity = *velocity;
  const auto steps =
      fields.Read(object, "steps", true, whole(ValueLimits::Steps.Lowest, ValueLimits::Steps.Highest),
                  WholeRule(ValueLimits::Steps));
  if (steps) run.Steps = static_cast<std::int32_t>(*steps);
  const auto model =
      fields.Read(object, "model", true, ModelOf, QStringLiteral("be \"stepped\" or \"exact\""));
  if (model) run.Model = *model;

  const auto speed =
      fields.Read(object, "speed", false, whole(ValueLimits::Speed.Lowest, ValueLimits::Speed.Highest),
                  WholeRule(ValueLimits::Speed));
  if (speed) run.Speed = static_cast<std::int32_t>(*speed);
  const auto seed =
      fields.Read(object, "seed", false, whole(0, KLargestSeed), wholeRule(0, KLargestSeed));
  if (seed) run.Seed = static_cast<std::uint32_t>(*seed);

  const auto view = fields.Read(object, "view", false, ObjectOf,
                                QStringLiteral("be an object of true/false flags"));
  const std::pair<const char*, bool TViewOptions::*> flags[] = {
      {"trace", &TViewOptions::Trace},       {"density", &TViewOptions::Density},
      {"plot", &TViewOptions::Plot},         {"square", &TViewOptions::Square},
      {"markBall", &TViewOptions::MarkBall}, {"lightTheme", &TViewOptions::Light},
  };
  for (const auto& [name, flag] : flags) {
    if (!view) break;
    const QString what = QStringLiteral("\"%1\" in \"view\"").arg(QLatin1String(name));
    if (const auto read = fields.Read(*view, name, what, false, FlagOf, KTrueOrFalse)) {
      run.View.*flag = *read;
    }
  }

  const auto cursor = fields.Read(
      object, "cursor", false, whole(0, run.Steps - 1),
      QStringLiteral("be a whole number from 0 to %1 (the run's last point)").arg(run.Steps - 1));
  if (cursor) run.Cursor = *cursor;
  const auto paused = fields.Read(object, "paused", false, FlagOf, KTrueOrFalse);
  if (paused) run.Paused = *paused;
  ReadCompare(fields, object, run.Compare);
}

// "line L, column C" of a byte offset into text, the column counted in characters.
QString PlaceOf(const QByteArray& text, qsizetype offset) {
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

TRunFileResult Refused(const QString& problem) {
  return TRunFileResult{std::nullopt, problem};
}

}  // namespace

QByteArray RunFileBytes(const TRunRecord& run) {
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
  if (run.View.Light) {
    // Written only when on, so that a dark run's file stays as it was.
    QJsonObject view = object.value(QLatin1String("view")).toObject();
    view.insert(QLatin1String("lightTheme"), true);
    object.insert(QLatin1String("view"), view);
  }
  if (run.Seed) object.insert(QLatin1String("seed"), static_cast<qint64>(*run.Seed));
  if (run.Compare.With == TCompareWith::OtherModel) {
    object.insert(QLatin1String("compare"), QLatin1String("models"));
  } else if (run.Compare.With == TCompareWith::Run) {
    QJsonObject left{
        {"start", PairValue(run.Compare.Start)},
        {"velocity", PairValue(run.Compare.Velocity)},
        {"steps", run.Compare.Steps},
        {"model", QLatin1String(ModelName(run.Compare.Model))},
    };
    if (run.Compare.Seed) left.insert(QLatin1String("seed"), static_cast<qint64>(*run.Compare.Seed));
    object.insert(QLatin1String("compare"), left);
  }
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString WriteRunFile(const QString& path, const TRunRecord& run) {
  // A file no reader would take: a run at rest cannot be made again.
  const bool leftStill =
      run.Compare.With == TCompareWith::Run && !ValueLimits::Moves(run.Compare.Velocity);
  if (!ValueLimits::Moves(run.Velocity) || leftStill) {
    return QStringLiteral("Cannot write %1: %2")
        .arg(ShownFileName(path), ValueLimits::NeverMoves());
  }
  const QByteArray bytes = RunFileBytes(run);
  return WriteFileSafely(path,
                         [&](QIODevice& device) { return device.write(bytes) == bytes.size(); });
}

TRunFileResult ParseRunFile(const QByteArray& bytes, const QString& nameForMessages) {
  const auto refused = [&](const QString& problem) {
    return Refused(QStringLiteral("%1: %2").arg(nameForMessages, problem));
  };
  // A byte order mark, as some editors put before UTF-8, is not JSON but says nothing wrong.
  const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  if (text.trimmed().isEmpty()) return refused(QStringLiteral("the file is empty."));
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    return refused(QStringLiteral("not JSON: %1 at %2.")
                       .arg(error.errorString(), PlaceOf(text, error.offset)));
  }
  if (!document.isObject()) {
    return refused(QStringLiteral("not a Caromel run file (a JSON array, not an object)."));
  }
  const QJsonObject object = document.object();
  TFields fields;
  TRunRecord run;
  if (ReadFormat(fields, object)) ReadRun(fields, object, run);
  if (!fields.Problem().isEmpty()) return refused(fields.Problem());
  return TRunFileResult{run, {}};
}

TRunFileResult ReadRunFile(const QString& path) {
  const QString shown = ShownName(path);
  const auto cannot = [&](const QString& cause) {
    return Refused(QStringLiteral("Cannot read %1: %2.").arg(shown, cause));
  };
  const auto system = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
  const QString tooLarge = QStringLiteral("%1: larger than %2 KiB, too large for a run file.")
                               .arg(shown)
                               .arg(KRunFileMaxBytes / 1024);

  // Not blocking: a FIFO with no writer is refused below rather than waited on.
  const int descriptor =
      ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return cannot(system());
  struct TClose {
    int Descriptor;
    ~TClose() { ::close(Descriptor); }
  } const closer{descriptor};

  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return cannot(system());
  if (S_ISDIR(status.st_mode)) return cannot(QStringLiteral("it is a folder"));
  if (!S_ISREG(status.st_mode)) return cannot(QStringLiteral("not a regular file"));
  if (status.st_size > KRunFileMaxBytes) return Refused(tooLarge);

  // Up to one byte beyond the limit: a file that grew since is caught all the same.
  QByteArray bytes(KRunFileMaxBytes + 1, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        ::read(descriptor, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return cannot(system());
    if (n == 0) break;
    got += n;
  }
  if (got > KRunFileMaxBytes) return Refused(tooLarge);
  bytes.truncate(got);
  return ParseRunFile(bytes, shown);
}
