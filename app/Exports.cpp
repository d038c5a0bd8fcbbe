#include "app/Exports.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QImageWriter>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "app/CommandLine.h"
#include "app/CoveragePlot.h"
#include "app/SafeFileWrite.h"
#include "app/SceneLayout.h"
#include "common/TableGeometry.h"
#include "common/TessaryCommon.h"
#include "export/VideoWriter.h"
#include "render/TablePicture.h"
#include "sim/PathCsv.h"
#include "sim/Replay.h"
#include "sim/ViewOptions.h"

QString WritePngFile(const QImage& picture, const QString& fileName) {
  return WriteFileSafely(fileName, [&](QIODevice& device) {
    QImageWriter writer(&device, "png");
    return writer.write(picture);
  });
}

QString WritePathCsvFile(const std::vector<TVector2>& path, const QString& fileName) {
  // A piece at a time: the text of a long run is several times the size of its path.
  constexpr std::size_t KLinesAPiece = 1 << 16;
  std::string text;
  const auto put = [&](QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
  };
  return WriteFileSafely(fileName, [&](QIODevice& device) {
    text = PathCsvHeader();
    if (!put(device)) return false;
    for (std::size_t first = 0; first < path.size(); first += KLinesAPiece) {
      text.clear();
      AppendPathCsvLines(path, first, first + KLinesAPiece - 1, text);
      if (!put(device)) return false;
    }
    return true;
  });
}

QString WriteCoverageCsvFile(const std::vector<TVector2>& path, const QString& fileName) {
  const std::string text = FormatCoverageCsv(path.data(), static_cast<std::int32_t>(path.size()));
  return WriteFileSafely(fileName, [&](QIODevice& device) {
    return device.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
  });
}

namespace {

bool Report(const QString& problem) {
  if (problem.isEmpty()) return true;
  std::fprintf(stderr, "caromel: %s\n", problem.toLocal8Bit().constData());
  return false;
}

// What a window of the client size shows of a replay, frame by frame, drawn without one: the
// table's picture kept as the scene keeps it, and the readout renewed as the window renews it.
class TRunPictures {
 public:
  // ratio: device pixels per logical pixel, as the screen's.
  TRunPictures(const TReplay& replay, const TViewOptions& view, QSize client, double ratio)
      : FReplay(replay), FView(view), FClient(client), FRatio(ratio) {
    const QRect scene = SceneLayout::SceneRect(client);
    FState.Canvas = {
        TableGeometry::ToDevice(scene.width(), ratio),
        TableGeometry::ToDevice(scene.height(), ratio),
        TableGeometry::ViewportOf(client.width(), client.height(), SceneLayout::PanelHeight, ratio),
        ratio};
    FState.Points = replay.Path().data();
    FState.PathGeneration = 1;
    FState.Density = view.Density;
    FReadout = QString::fromStdString(replay.ReadoutText());
    // Found once: the layout asks the readout's font for its height.
    FSceneTop = ToDevice(scene.top());
    const QRect strip = SceneLayout::ReadoutRect(client.width());
    FReadoutRows = {ToDevice(strip.top()), ToDevice(strip.bottom() + 1) - 1};
    if (view.Plot && replay.State() != TReplayState::NoRun) {
      FPlotPlace = CoveragePlot::PlaceOn(FState.Canvas.Width, FState.Canvas.Height,
                                         FState.Canvas.View, ratio);
      FOtherCurve = ModelCoverageCurve(OtherModel(replay.Model()), replay.Path().front(),
                                       replay.StartVelocity(),
                                       static_cast<std::int32_t>(replay.Path().size()));
      DrawPlot();
    }
  }

  // The first picture, composed whole: the table and the readout as they stand. Call it once,
  // before Rows().
  const QImage& Picture() {
    ShowTable();
    FFrame = SceneLayout::ComposePicture(FClient, FRatio, FTable.Image(), FReadout);
    FReadoutRenewed = false;
    PastePlot();
    FPlotRenewed = false;
    FFromTable.assign(static_cast<std::size_t>(FFrame.height()), false);
    FRows.resize(static_cast<std::size_t>(FFrame.height()));
    FFrameBits = nullptr;
    FollowFrame();
    FChanged = {TVideoWriter::AllRows};
    return FFrame;
  }
  // The picture after the replay's latest change, row by row, the readout renewed when it was:
  // the rows the table changed since the first picture are the table's own (nothing is copied),
  // the others those of the first picture, on which the readout is painted. Valid until the next
  // call.
  std::span<const QRgb* const> Rows() {
    const TTablePicture::TRows rows = ShowTable();
    FChanged.clear();
    const int last = std::min(rows.Last, static_cast<int>(FRows.size()) - 1 - FSceneTop);
    if (rows.First <= last) {
      for (int row = rows.First; row <= last; ++row) {
        const auto y = static_cast<std::size_t>(FSceneTop + row);
        FFromTable[y] = true;
        FRows[y] = TableRow(row);
      }
      FChanged.push_back({FSceneTop + rows.First, FSceneTop + last});
    }
    // The plot's rows are the first picture's, the table's pixels copied in and the plot on
    // top, whenever either changed.
    if (!FPlot.isNull()) {
      const int top = FSceneTop + FPlotPlace.TopLeft.y();
      const int bottom = std::min(top + FPlot.height(), static_cast<int>(FRows.size())) - 1;
      const bool tableMoved =
          rows.First <= last && FSceneTop + rows.First <= bottom && FSceneTop + last >= top;
      if (tableMoved || FPlotRenewed) {
        for (int y = top; y <= bottom; ++y) TakeBack(y);
        PastePlot();
        FollowFrame();
        FChanged.push_back({top, bottom});
        FPlotRenewed = false;
      }
    }
    if (FReadoutRenewed) {
      // The strip is painted on the first picture. Its edges may fall inside a device pixel,
      // so the rows around it take their current pixels back from the table first.
      const int from = std::max(FReadoutRows.First - 2, 0);
      const int to = std::min(FReadoutRows.Last + 2, FFrame.height() - 1);
      for (int y = from; y <= to; ++y) TakeBack(y);
      SceneLayout::PaintReadout(FFrame, FClient, FReadout);
      FollowFrame();
      FChanged.push_back(FReadoutRows);
      FReadoutRenewed = false;
    }
    return FRows;
  }
  // The rows of the last picture that may differ from the one before.
  const std::vector<TVideoWriter::TRows>& ChangedRows() const { return FChanged; }
  void RenewReadout() {
    if (!FPlot.isNull()) DrawPlot();  // the window renews its plot with its readout
    const QString text = QString::fromStdString(FReplay.ReadoutText());
    if (text == FReadout) return;
    FReadout = text;
    FReadoutRenewed = true;
  }

 private:
  int ToDevice(int logical) const { return TableGeometry::ToDevice(logical, FRatio); }
  const QRgb* FrameRow(int y) const {
    return reinterpret_cast<const QRgb*>(FFrame.constScanLine(y));
  }
  const QRgb* TableRow(int row) const {
    return reinterpret_cast<const QRgb*>(FTable.Image().constScanLine(row));
  }

  // Brings the table to the replay's state; returns the rows it changed.
  TTablePicture::TRows ShowTable() {
    const TShownPoints shown = ShownPoints(FReplay, FView);
    FState.Run = {shown.First, shown.Last};
    if (FTable.Show(FState) == TTablePicture::TResult::DensityOutOfMemory) throw std::bad_alloc();
    const TTablePicture::TRows rows = FTable.ChangedRows();
    FTable.MarkUploaded();
    // Rows taken from the table follow its pixels should they have moved.
    if (FTable.Image().constBits() != FTableBits) {
      FTableBits = FTable.Image().constBits();
      for (std::size_t y = 0; y < FRows.size(); ++y) {
        if (FFromTable[y]) FRows[y] = TableRow(static_cast<int>(y) - FSceneTop);
      }
    }
    return rows;
  }
  // Rows of the first picture follow its pixels should they have moved (painting on a shared
  // image copies it).
  void FollowFrame() {
    if (FFrame.constBits() == FFrameBits) return;
    FFrameBits = FFrame.constBits();
    for (std::size_t y = 0; y < FRows.size(); ++y) {
      if (!FFromTable[y]) FRows[y] = FrameRow(static_cast<int>(y));
    }
  }
  // Makes row y of the picture the first picture's again, with the pixels it shows now.
  void TakeBack(int y) {
    const auto at = static_cast<std::size_t>(y);
    if (!FFromTable[at]) return;
    std::memcpy(FFrame.scanLine(y), FRows[at],
                static_cast<std::size_t>(FTable.Image().bytesPerLine()));
    FFromTable[at] = false;
    FRows[at] = FrameRow(y);
  }

  // The coverage plot as the window draws it: the other model's curve up to the newest point,
  // then the run's own.
  void DrawPlot() {
    if (FPlotPlace.Empty()) return;
    FPlot = CoveragePlot::DrawReplay(FPlotPlace.Size, FRatio, FReplay, &FOtherCurve);
    FPlotRenewed = true;
  }
  void PastePlot() {
    if (FPlot.isNull() || FFrame.isNull()) return;
    CoveragePlot::Paste(FFrame, FPlot, FPlotPlace.TopLeft + QPoint(0, FSceneTop));
  }

  const TReplay& FReplay;
  TViewOptions FView;
  QSize FClient;
  double FRatio;
  TTablePicture FTable;
  TTablePicture::TState FState;
  QString FReadout;
  bool FReadoutRenewed = false;
  int FSceneTop = 0;                 // the scene's first row in the picture
  TVideoWriter::TRows FReadoutRows;  // the readout strip's rows in the picture
  QImage FFrame;                     // the first picture, the readout painted afresh on it
  // Per row of the picture: where its pixels are, and whether that is the table's image.
  std::vector<const QRgb*> FRows;
  std::vector<bool> FFromTable;
  const uchar* FTableBits = nullptr;
  const uchar* FFrameBits = nullptr;
  CoveragePlot::TPlace FPlotPlace;
  std::vector<TCoverageSample> FOtherCurve;
  QImage FPlot;
  bool FPlotRenewed = false;
  std::vector<TVideoWriter::TRows> FChanged;
};

// A progress line on a terminal, renewed a few times a second; nothing elsewhere.
class TTerminalProgress : public TVideoProgress {
 public:
  TTerminalProgress() : FShown(isatty(STDERR_FILENO) != 0) {}
  ~TTerminalProgress() override {
    if (FShown && FLines > 0) std::fputs("\n", stderr);
  }
  void FrameDone(std::int64_t done, std::int64_t total) override {
    if (!FShown) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total && now - FLast < std::chrono::milliseconds(250)) return;
    FLast = now;
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
    std::fprintf(stderr, "\rframes %lld of %lld (%3lld%%)  %.0f frames/s  %.0f s left   ",
                 static_cast<long long>(done), static_cast<long long>(total),
                 static_cast<long long>(done * 100 / std::max<std::int64_t>(total, 1)), rate, left);
    std::fflush(stderr);
    ++FLines;
  }

 private:
  bool FShown;
  int FLines = 0;
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point FLast{};
};

// The bytes in chunks, so that a stop is heard within one chunk's time: the write then fails
// and leaves nothing behind.
QString WriteVideoFile(const std::vector<std::uint8_t>& bytes, const QString& fileName,
                       const TVideoProgress& progress) {
  return WriteFileSafely(fileName, [&](QIODevice& device) {
    constexpr std::size_t KChunk = std::size_t{1} << 20;
    for (std::size_t done = 0; done < bytes.size();) {
      if (progress.Stopped()) return false;
      const auto size = static_cast<qint64>(std::min(KChunk, bytes.size() - done));
      if (device.write(reinterpret_cast<const char*>(bytes.data() + done), size) != size)
        return false;
      done += static_cast<std::size_t>(size);
    }
    return true;
  });
}

TVideoResult Cancelled() {
  return {.Cancelled = true, .Problem = {}};
}

}  // namespace

std::int64_t VideoFrameCount(const TReplay& replay) {
  const std::int64_t last = static_cast<std::int64_t>(replay.Path().size()) - 1;
  const std::int64_t speed = replay.Speed();
  assert(speed > 0);
  return 1 + (last - replay.Cursor().Pos() + speed - 1) / speed;
}

TVideoResult WriteRunVideo(TReplay& replay, const TViewOptions& view, QSize client, double ratio,
                           const QString& file, TVideoProgress& progress) {
  const std::optional<TVideoFormat> format = TVideoWriter::FormatOfFileName(file);
  if (!format) {
    return {.Problem =
                QStringLiteral("%1 is not a video file name: it must end in .mp4, .webm or .gif")
                    .arg(file)};
  }
  const std::int64_t total = VideoFrameCount(replay);
  TVideoWriter writer;
  QString error;
  try {
    TRunPictures pictures(replay, view, client, ratio);
    const QImage& first = pictures.Picture();
    bool ok = writer.Open(*format, first.width(), first.height(), &error) &&
              writer.AddFrame(first, &error);
    progress.FrameDone(1, total);
    // The window renews its readout every few ticks, and at the end.
    int sinceReadout = 0;
    for (std::int64_t frame = 2; ok && frame <= total; ++frame) {
      if (progress.Stopped()) return Cancelled();
      const bool completed = replay.Tick();
      if (++sinceReadout >= ReadoutEveryTicks || completed) {
        pictures.RenewReadout();
        sinceReadout = 0;
      }
      ok = writer.AddFrame(pictures.Rows(), first.width(), &error, pictures.ChangedRows());
      progress.FrameDone(frame, total);
    }
    if (ok) ok = writer.Finish(&error);
    if (!ok) return {.Problem = QStringLiteral("Writing %1 failed: %2").arg(file, error)};
  } catch (const std::bad_alloc&) {
    return {.Problem = QStringLiteral("Writing %1 failed: not enough memory").arg(file)};
  }
  if (progress.Stopped()) return Cancelled();
  const QString problem = WriteVideoFile(writer.Bytes(), file, progress);
  if (!problem.isEmpty() && progress.Stopped()) return Cancelled();
  return {.Problem = problem};
}

int WriteRunOutputs(const TCommandLine& options, const char* programPath) {
  // The offscreen platform draws text and pictures with no display at all.
  int argc = 3;
  char platformOption[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {const_cast<char*>(programPath), platformOption, platform, nullptr};
  // Only errors reach stderr: Qt's remarks on the environment are not the user's business here.
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
          std::fprintf(stderr, "%s\n",
                       qFormatLogMessage(type, context, text).toLocal8Bit().constData());
      });
  QGuiApplication app(argc, argv);

  // The run the window's first "New Simulation" would make.
  TReplay replay;
  replay.SetSpeed(options.Speed.value_or(static_cast<std::int32_t>(DefaultSpeed)));
  replay.SetRunLength(options.Steps);
  replay.SetModel(options.Model);
  try {
    replay.NewRun(
        UniformRandomState(), [] { return UniformRandom(); }, options.FirstRun);
  } catch (const std::bad_alloc&) {
    Report(QStringLiteral("not enough memory for a run of %1 steps").arg(options.Steps));
    return 1;
  }

  if (!options.Csv.isEmpty() && !Report(WritePathCsvFile(replay.Path(), options.Csv))) return 1;
  if (!options.Coverage.isEmpty() &&
      !Report(WriteCoverageCsvFile(replay.Path(), options.Coverage))) {
    return 1;
  }

  const TViewOptions view{
      .Trace = !options.Point, .Density = options.Density, .Plot = options.Plot};
  // 1 unless QT_SCALE_FACTOR asks for a denser screen's pictures.
  const double ratio = app.devicePixelRatio();
  if (!options.Video.isEmpty()) {
    TTerminalProgress progress;
    if (!Report(WriteRunVideo(replay, view, options.Size, ratio, options.Video, progress).Problem))
      return 1;
  }
  if (!options.Picture.isEmpty()) {
    // The end of the run, the readout as the window shows it then.
    const std::uint32_t speed = replay.Speed();
    replay.SetSpeed(MaxSpeed);
    while (!replay.Tick() && replay.Ticking()) {
    }
    replay.SetSpeed(static_cast<std::int32_t>(speed));
    TRunPictures pictures(replay, view, options.Size, ratio);
    if (!Report(WritePngFile(pictures.Picture(), options.Picture))) return 1;
  }
  return 0;
}
