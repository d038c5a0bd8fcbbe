#include "app/outputs/RunVideo.h"

#include <QRect>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/outputs/CornerPanel.h"
#include "app/outputs/CoveragePlot.h"
#include "app/outputs/FileNames.h"
#include "app/outputs/SafeFileWrite.h"
#include "app/workspace/SceneLayout.h"
#include "app/workspace/SceneState.h"
#include "common/TableGeometry.h"
#include "export/VideoFormat.h"
#include "export/VideoLimits.h"
#include "export/VideoWriter.h"
#include "render/TablePicture.h"
#include "sim/Replay.h"

namespace {

// What a window of the client size shows of a replay, frame by frame, drawn without one: the
// table's picture kept as the scene keeps it, and the readout renewed as the window renews it.
class TRunPictures {
 public:
  // ratio: device pixels per logical pixel, as the screen's; windowFrame: the window manager's
  // frame around the window (SceneLayout::SceneViewport).
  TRunPictures(const TReplay& replay, const TViewOptions& view, QSize client, double ratio,
               QSize windowFrame = QSize(0, 0))
      : FReplay(replay), FView(view), FClient(client), FRatio(ratio) {
    const QRect scene = SceneLayout::SceneRect(client);
    FCanvas = {TableGeometry::ToDevice(scene.width(), ratio),
               TableGeometry::ToDevice(scene.height(), ratio),
               SceneLayout::SceneViewport(client, ratio, view.Square, windowFrame), ratio,
               SceneLayout::ScaleOf(client), view.Light};
    const TSceneState now = Scene();
    FReadout = now.Readout();
    // Found once: the layout asks the readout's font for its height.
    FSceneTop = ToDevice(scene.top());
    const QRect strip = SceneLayout::ReadoutRect(client);
    FReadoutRows = {ToDevice(strip.top()), ToDevice(strip.bottom() + 1) - 1};
    FPlotPlace = now.Plot;
    FPlotWanted = !FPlotPlace.Empty();
    if (FPlotWanted && view.Plot) {
      FOtherVisits = ModelFirstVisits(OtherModel(replay.Model()), replay.Path().front(),
                                      replay.StartVelocity(),
                                      static_cast<std::int32_t>(replay.Path().size()));
    }
  }

  void SetStopCheck(const std::function<bool()>& stopAsked) { FTable.SetStopCheck(stopAsked); }

  // The first picture, composed whole: the table and the readout as they stand. Call it once,
  // before Rows().
  const QImage& Picture() {
    ShowTable();
    if (FPlotWanted) DrawPlot();
    FFrame = SceneLayout::ComposePicture(FClient, FRatio, FTable.Image(), FReadout, FView.Light);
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
    FollowPlotPlace();
    if (FPlotWanted) DrawPlot();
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
      SceneLayout::PaintReadout(FFrame, FClient, FReadout, FView.Light);
      FollowFrame();
      FChanged.push_back(FReadoutRows);
      FReadoutRenewed = false;
    }
    return FRows;
  }
  // The rows of the last picture that may differ from the one before.
  const std::vector<TVideoWriter::TRows>& ChangedRows() const { return FChanged; }
  void RenewReadout() {
    // The window renews its plot with its readout, once the table has followed the tick.
    FPlotWanted = !FPlotPlace.Empty();
    const QString text = Scene().Readout();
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

  TSceneState Scene() const { return DescribeScene(FReplay, FView, FCanvas); }
  // Brings the table to the replay's state; returns the rows it changed.
  TTablePicture::TRows ShowTable() {
    if (FTable.Show(Scene().Table) == TTablePicture::TResult::DensityOutOfMemory)
      throw std::bad_alloc();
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

  // The panel keeps off the ball as the window's does: when its place changes, the rows it
  // covered show the table again, and it is moved there as it stands, or drawn afresh when its
  // shape changed too.
  void FollowPlotPlace() {
    const CornerPanel::TPlace place = Scene().Plot;
    if (place == FPlotPlace) return;
    const bool moves = !FPlot.isNull() && CornerPanel::MovesAsItStands(FPlotPlace, place);
    if (!FPlot.isNull()) {
      const int top = std::max(FSceneTop + FPlotPlace.TopLeft.y(), FSceneTop);
      const int bottom = std::min(FSceneTop + FPlotPlace.TopLeft.y() + FPlot.height(),
                                  static_cast<int>(FRows.size())) - 1;
      for (int y = top; y <= bottom; ++y) {
        const auto at = static_cast<std::size_t>(y);
        FFromTable[at] = true;
        FRows[at] = TableRow(y - FSceneTop);
      }
      if (top <= bottom) FChanged.push_back({top, bottom});
      if (!moves) FPlot = {};
    }
    FPlotPlace = place;
    if (moves) {
      FPlotRenewed = true;  // pasted at its new place
    } else {
      FPlotWanted = !place.Empty();
    }
  }

  // The corner panel as the window draws it: the plot with the other model's first visits, the
  // density legend with the table's highest count as it stands.
  void DrawPlot() {
    FPlot = DrawScenePlot(Scene(), FView.Plot ? &FOtherVisits : nullptr,
                          FView.Density ? FTable.DensityMaxCount() : 0);
    FPlotRenewed = !FPlot.isNull();
    FPlotWanted = false;
  }
  void PastePlot() {
    if (FPlot.isNull() || FFrame.isNull()) return;
    CornerPanel::Paste(FFrame, FPlot, FPlotPlace.TopLeft + QPoint(0, FSceneTop));
  }

  const TReplay& FReplay;
  TViewOptions FView;
  QSize FClient;
  double FRatio;
  TTablePicture::TCanvas FCanvas;
  TTablePicture FTable;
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
  CornerPanel::TPlace FPlotPlace;
  TFirstVisits FOtherVisits;
  QImage FPlot;
  bool FPlotWanted = false;  // the panel is to be drawn afresh once the table stands
  bool FPlotRenewed = false;
  std::vector<TVideoWriter::TRows> FChanged;
};

// The bytes in chunks, so that a stop is heard within one chunk's time, and until the file is
// in place: the write then fails and leaves nothing behind.
QString WriteVideoFile(const std::vector<std::uint8_t>& bytes, const QString& fileName,
                       const std::stop_token& stop) {
  const auto chunks = [&](QIODevice& device) {
    constexpr std::size_t KChunk = std::size_t{1} << 20;
    for (std::size_t done = 0; done < bytes.size();) {
      if (stop.stop_requested()) return false;
      const auto size = static_cast<qint64>(std::min(KChunk, bytes.size() - done));
      if (device.write(reinterpret_cast<const char*>(bytes.data() + done), size) != size)
        return false;
      done += static_cast<std::size_t>(size);
    }
    return true;
  };
  return WriteFileSafely(fileName, chunks, stop);
}

TVideoResult Cancelled() {
  return {.Cancelled = true, .Problem = {}};
}

// The frames of one run's video: its first picture, then one a tick.
class TRunFrames {
 public:
  TRunFrames(TReplay& replay, const TViewOptions& view, QSize client, double ratio,
             QSize windowFrame)
      : FReplay(replay), FView(view), FPictures(replay, view, client, ratio, windowFrame) {}
  const QImage& First() { return FPictures.Picture(); }
  // Ticks the replay; the frame it then shows, row by row, valid until the next call.
  std::span<const QRgb* const> Next() {
    FReplay.Tick();
    if (FReadout.Renews(true, FReplay.Ticking(), FView)) FPictures.RenewReadout();
    return FPictures.Rows();
  }
  // The rows of the last frame that may differ from the one before.
  const std::vector<TVideoWriter::TRows>& ChangedRows() const { return FPictures.ChangedRows(); }

 private:
  TReplay& FReplay;
  TViewOptions FView;
  TRunPictures FPictures;
  TReadoutCadence FReadout;
};

// The frames of a pair's video: each side's frame, the left's beside the right's, both ticked
// together; a run that has ended stays at its last frame while the other goes on.
class TPairFrames {
 public:
  TPairFrames(TReplay& left, TReplay& right, const TViewOptions& view, QSize client, double ratio,
              QSize windowFrame)
      : FLeft(left, view, PairSideClient(client, true), ratio, windowFrame),
        FRight(right, view, PairSideClient(client, false), ratio, windowFrame) {}
  const QImage& First() {
    const QImage& left = FLeft.First();
    FFrame = SceneLayout::JoinSides(left, FRight.First());
    FLeftBytes = static_cast<std::size_t>(left.width()) * 4;
    FRows.resize(static_cast<std::size_t>(FFrame.height()));
    for (int y = 0; y < FFrame.height(); ++y) {
      FRows[static_cast<std::size_t>(y)] = reinterpret_cast<const QRgb*>(FFrame.constScanLine(y));
    }
    return FFrame;
  }
  // Only the rows either side changed are copied into the pair's frame.
  std::span<const QRgb* const> Next() {
    FChanged.clear();
    Take(FLeft.Next(), FLeft.ChangedRows(), 0);
    Take(FRight.Next(), FRight.ChangedRows(), FLeftBytes);
    return FRows;
  }
  const std::vector<TVideoWriter::TRows>& ChangedRows() const { return FChanged; }

 private:
  void Take(std::span<const QRgb* const> rows, const std::vector<TVideoWriter::TRows>& changed,
            std::size_t offset) {
    const int height = std::min(static_cast<int>(rows.size()), FFrame.height());
    if (height == 0) return;
    const std::size_t bytes =
        offset == 0 ? FLeftBytes : static_cast<std::size_t>(FFrame.width()) * 4 - FLeftBytes;
    for (const TVideoWriter::TRows& span : changed) {
      const int last = std::min(span.Last, height - 1);
      for (int y = std::max(span.First, 0); y <= last; ++y) {
        // Writing keeps the frame's pixels where they are: FFrame is not shared.
        std::memcpy(FFrame.scanLine(y) + offset, rows[static_cast<std::size_t>(y)], bytes);
      }
      if (span.First <= last) FChanged.push_back({std::max(span.First, 0), last});
    }
  }

  TRunFrames FLeft;
  TRunFrames FRight;
  QImage FFrame;
  std::size_t FLeftBytes = 0;
  std::vector<const QRgb*> FRows;
  std::vector<TVideoWriter::TRows> FChanged;
};

// Frames (a TRunFrames or a TPairFrames) with a caption strip under each: the strip is drawn
// with the first frame, and its rows are the same in every frame after it. Without a caption,
// the frames as they are.
template <class TFrames>
class TCaptionedFrames {
 public:
  template <class... TArgs>
  TCaptionedFrames(const TFrameCaption* caption, QSize client, bool light, double ratio,
                   TArgs&&... frameArgs)
      : FFrames(std::forward<TArgs>(frameArgs)...),
        FCaption(caption),
        FClient(client),
        FLight(light),
        FRatio(ratio) {}
  const QImage& First() {
    const QImage& top = FFrames.First();
    if (FCaption == nullptr) return top;
    const QImage strip = CaptionStrip::Draw(FCaption->Lines, {FClient, FCaption->Height},
                                            FCaption->Kind, FLight, top.width(), FRatio);
    FFirst = CaptionStrip::Below(top, strip);
    FTopRows = top.height();
    FRows.resize(static_cast<std::size_t>(FFirst.height()));
    for (int y = FTopRows; y < FFirst.height(); ++y) {
      FRows[static_cast<std::size_t>(y)] = reinterpret_cast<const QRgb*>(FFirst.constScanLine(y));
    }
    return FFirst;
  }
  std::span<const QRgb* const> Next() {
    const std::span<const QRgb* const> top = FFrames.Next();
    if (FCaption == nullptr) return top;
    std::copy_n(top.begin(), std::min<std::size_t>(top.size(), static_cast<std::size_t>(FTopRows)),
                FRows.begin());
    return FRows;
  }
  // The strip's rows never change: the rows that may are the frames' own.
  const std::vector<TVideoWriter::TRows>& ChangedRows() const { return FFrames.ChangedRows(); }

 private:
  TFrames FFrames;
  const TFrameCaption* FCaption;
  QSize FClient;
  bool FLight;
  double FRatio;
  QImage FFirst;  // the first frame with the strip: the strip's rows are read from it
  int FTopRows = 0;
  std::vector<const QRgb*> FRows;
};

// Writes file from the frames make() makes (a TRunFrames or a TPairFrames; it may throw
// std::bad_alloc), frameCount() of them.
template <class TMake, class TCount>
TVideoResult WriteFrames(const QString& file, const TCount& frameCount, const TMake& make,
                         const TVideoProgress& progress, const std::stop_token& stop) {
  const std::optional<TVideoFormat> format = VideoFormatOfFileName(file);
  if (!format) {
    return {.Problem =
                QStringLiteral("%1 is not a video file name: it must end in %2")
                    .arg(ShownFileName(file), VideoExtensionsText())};
  }
  const std::int64_t total = frameCount();
  TVideoWriter writer;
  QString error;
  try {
    auto frames = make();
    const QImage& first = frames.First();
    // The command line checks the size at ratio 1; a denser screen's frames may not fit.
    if (!VideoLimits::Encodable(*format, first.width(), first.height())) {
      return {.Problem = QStringLiteral("Writing %1 failed: frames of %2x%3 pixels are more than "
                                        "the video encoder takes")
                             .arg(ShownFileName(file), QString::number(first.width()),
                                  QString::number(first.height()))};
    }
    const int width = first.width();
    bool ok = writer.Open(*format, width, first.height(), &error) && writer.AddFrame(first, &error);
    if (progress) progress(1, total);
    for (std::int64_t frame = 2; ok && frame <= total; ++frame) {
      if (stop.stop_requested()) return Cancelled();
      const std::span<const QRgb* const> rows = frames.Next();
      ok = writer.AddFrame(rows, width, &error, frames.ChangedRows());
      if (progress) progress(frame, total);
    }
    if (ok) ok = writer.Finish(&error);
    if (!ok) return {.Problem = QStringLiteral("Writing %1 failed: %2").arg(ShownFileName(file), error)};
  } catch (const std::bad_alloc&) {
    return {.Problem = QStringLiteral("Writing %1 failed: not enough memory").arg(ShownFileName(file))};
  }
  if (stop.stop_requested()) return Cancelled();
  const QString problem = WriteVideoFile(writer.Bytes(), file, stop);
  if (!problem.isEmpty() && stop.stop_requested()) return Cancelled();
  return {.Problem = problem};
}

}  // namespace

QImage RunPicture(const TReplay& replay, const TViewOptions& view, QSize client, double ratio,
                  const std::function<bool()>& stopAsked, QSize windowFrame) {
  TRunPictures pictures(replay, view, client, ratio, windowFrame);
  pictures.SetStopCheck(stopAsked);
  return pictures.Picture();
}

std::int64_t VideoFrameCount(const TReplay& replay) {
  const std::int64_t last = static_cast<std::int64_t>(replay.Path().size()) - 1;
  const std::int64_t speed = replay.Speed();
  assert(speed > 0);
  return 1 + (last - replay.Cursor().Pos() + speed - 1) / speed;
}

TVideoResult WriteRunVideo(TReplay& replay, const TViewOptions& view, QSize client, double ratio,
                           const QString& file, const TVideoProgress& progress,
                           std::stop_token stop, const TFrameCaption* caption,
                           QSize windowFrame) {
  return WriteFrames(
      file, [&] { return VideoFrameCount(replay); },
      [&] {
        return TCaptionedFrames<TRunFrames>(caption, client, view.Light, ratio, replay, view,
                                            client, ratio, windowFrame);
      },
      progress, stop);
}

QSize PairSideClient(QSize client, bool left) {
  return SceneLayout::SideRect(client, left ? 0 : 1, 2).size();
}

QImage PairPicture(const TReplay& left, const TReplay& right, const TViewOptions& view,
                   QSize client, double ratio, const std::function<bool()>& stopAsked,
                   QSize windowFrame) {
  // A stop heard while the left side is drawn is not asked again.
  bool stopped = false;
  std::function<bool()> heard;
  if (stopAsked) heard = [&] { return stopped = stopped || stopAsked(); };
  const QImage leftPicture =
      RunPicture(left, view, PairSideClient(client, true), ratio, heard, windowFrame);
  if (stopped) return {};
  return SceneLayout::JoinSides(leftPicture, RunPicture(right, view, PairSideClient(client, false),
                                                        ratio, heard, windowFrame));
}

TVideoResult WritePairVideo(TReplay& left, TReplay& right, const TViewOptions& view, QSize client,
                            double ratio, const QString& file, const TVideoProgress& progress,
                            std::stop_token stop, const TFrameCaption* caption,
                            QSize windowFrame) {
  // As long as the longer run: the shorter stays at its end meanwhile.
  return WriteFrames(
      file, [&] { return std::max(VideoFrameCount(left), VideoFrameCount(right)); },
      [&] {
        return TCaptionedFrames<TPairFrames>(caption, client, view.Light, ratio, left, right, view,
                                             client, ratio, windowFrame);
      },
      progress, stop);
}
