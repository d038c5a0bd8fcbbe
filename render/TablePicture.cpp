#include "render/TablePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "common/MarkColours.h"
#include "common/SizeScale.h"

namespace {

constexpr QRgb Black = 0xFF000000u;
constexpr QRgb White = 0xFFFFFFFFu;
// A pixel no point has lit yet.
constexpr std::int32_t KNeverLit = std::numeric_limits<std::int32_t>::max();

// A whole pixel index from a whole-numbered double, held to [-margin, limit]: anything beyond
// is as far outside the canvas as a mark of margin pixels can start, and no conversion
// overflows.
int ClampedPixel(double v, int margin, int limit) {
  if (!(v > -margin)) return -margin;
  if (v > limit) return limit;
  return static_cast<int>(v);
}

}  // namespace

int TTablePicture::PointSize(double ratio) {
  return std::max(1, static_cast<int>(std::lround(2 * ratio)));
}

int TTablePicture::LineWidth(double ratio) {
  return std::max(1, static_cast<int>(std::lround(ratio)));
}

double TTablePicture::PointFirstPixel(double v, int size) {
  return std::floor(v - size / 2.0 + 0.5);
}

double TTablePicture::WallFirstPixel(double v, int width) {
  return std::ceil(v - width / 2.0 - 0.5);
}

TTablePicture::TResult TTablePicture::Show(const TState& state) {
  // Everything below works on the picture without the marks.
  RemoveMarks();
  if (!(state.Canvas == FCanvas)) SetCanvas(state.Canvas);
  if (state.Density) {
    const TResult result = ShowDensity(state, false);
    if (result == TResult::Done) DrawMarks(state);
    return result;
  }
  ShowTrace(state);
  DrawMarks(state);
  return TResult::Done;
}

TTablePicture::TResult TTablePicture::Redraw(const TState& state) {
  RemoveMarks();
  if (!(state.Canvas == FCanvas)) SetCanvas(state.Canvas);
  FShows = TShows::Nothing;
  if (state.Density) {
    const TResult result = ShowDensity(state, true);
    if (result == TResult::Done) DrawMarks(state);
    return result;
  }
  DrawTrace(state);
  DrawMarks(state);
  return TResult::Done;
}

void TTablePicture::ReserveDensity(const TCanvas& canvas) {
  if (FDensityAllocationFails) throw std::bad_alloc();
  // Counts kept for this canvas hold their room already, and may only need to grow.
  if (FDensityCounted && FDensity.Geometry() == DensityGeometry(canvas)) return;
  FDensityCounted = false;
  FDensity.Reset(DensityGeometry(canvas));
}

void TTablePicture::SetCanvas(const TCanvas& canvas) {
  FCanvas = canvas;
  FPointSize = PointSize(canvas.Ratio);
  FLineWidth = LineWidth(canvas.Ratio);
  FPaper = canvas.Light ? White : Black;
  FInk = canvas.Light ? Black : White;
  FDensity.SetLight(canvas.Light);
  FImage = canvas.Width > 0 && canvas.Height > 0
               ? QImage(canvas.Width, canvas.Height, QImage::Format_RGB32)
               : QImage();
  FImage.setDevicePixelRatio(canvas.Ratio);
  FTileColumns = (FImage.width() + KTileSize - 1) / KTileSize;
  FChangedTiles.assign(
      static_cast<std::size_t>(FTileColumns) * ((FImage.height() + KTileSize - 1) / KTileSize), 0);
  FShows = TShows::Nothing;
  FLitValid = false;
  FFirstLit = {};
  FUnderMarks.clear();
  MarkChanged(0, FImage.height() - 1);
}

void TTablePicture::ShowTrace(const TState& state) {
  const TRun run = state.Run.First > state.Run.Last ? TRun{} : state.Run;
  const bool same = FShows == TShows::Trace && FTraceGeneration == state.PathGeneration;
  if (same && run == FTraceRun) return;  // a repaint: the picture is already this one
  if (run.First != 0 || run.Last < 0 || FImage.isNull() || !EnsureFirstLit(state)) {
    if (same && run.First == FTraceRun.First && run.Last > FTraceRun.Last) {
      DrawPoints(state.Points, FTraceRun.Last + 1, run.Last, false);  // the trace grew
      FTraceRun = run;
      return;
    }
    DrawTrace(state);
    return;
  }
  // The whole trace up to run.Last, from the first-lit map.
  const bool grows = same && FTraceRun.First == 0 && run.Last > FTraceRun.Last;
  if (grows && FTraceRun.Last == FLitSeen) {
    // Growing past everything seen so far: the new points go on the picture and the map alike.
    // The density counts, kept ready up to the same point, count the new points on the way.
    const bool count =
        FKeepDensityReady && FDensityCounted && FDensityGeneration == state.PathGeneration &&
        FDensity.Geometry() == DensityGeometry(state.Canvas) && FDensityRun == FTraceRun;
    DrawPoints(state.Points, FTraceRun.Last + 1, run.Last, true, count);
    if (count) {
      FDensityRun = run;
      KeepCheckpoint(state);
    }
    FLitSeen = run.Last;
  } else {
    if (run.Last > FLitSeen) {
      if (FLitSeen < 0) ++FFullRedraws;  // every point up to the one shown is looked at
      RecordFirstLit(state.Points, FLitSeen + 1, run.Last);
      FLitSeen = run.Last;
    }
    // Fewer new points than pixels go on the picture one by one; else one pass over the pixels.
    const std::int64_t added = run.Last - FTraceRun.Last;
    if (grows && added < static_cast<std::int64_t>(FFirstLit.size()) / 4) {
      DrawPoints(state.Points, FTraceRun.Last + 1, run.Last, false);
    } else {
      ComposeTrace(run.Last);
    }
  }
  FShows = TShows::Trace;
  FTraceGeneration = state.PathGeneration;
  FTraceRun = run;
  if (FKeepDensityReady) {
    KeepDensityReady(state, run);
    KeepCheckpoint(state);
  }
}

void TTablePicture::KeepDensityReady(const TState& state, TRun run) {
  const TDensityPicture::TGeometry geometry = DensityGeometry(state.Canvas);
  if (FDensityCounted && FDensityGeneration == state.PathGeneration &&
      geometry == FDensity.Geometry() && FDensityRun.First == 0) {
    // Counts beyond the trace (it stepped back) stay as they are: the density view shrinks them.
    if (run.Last > FDensityRun.Last) {
      FDensity.AddCountsOnly(state.Points, FDensityRun.Last + 1, run.Last);
      FDensityRun = run;
    }
    return;
  }
  FDensityCounted = false;
  try {
    if (FDensityAllocationFails) throw std::bad_alloc();
    FDensity.Reset(geometry);
  } catch (const std::bad_alloc&) {
    FDensity = TDensityPicture();  // the density view makes its counts when shown, if it can
    return;
  }
  FDensity.AddCountsOnly(state.Points, 0, run.Last);
  FDensityCounted = true;
  FDensityGeneration = state.PathGeneration;
  FDensityRun = run;
}

bool TTablePicture::EnsureFirstLit(const TState& state) {
  if (FLitValid && FLitGeneration == state.PathGeneration) return true;
  FLitValid = false;
  try {
    FFirstLit.assign(static_cast<std::size_t>(FImage.width()) * FImage.height(), KNeverLit);
  } catch (const std::bad_alloc&) {
    FFirstLit = {};
    return false;  // drawn without the map
  }
  FLitValid = true;
  FLitGeneration = state.PathGeneration;
  FLitSeen = -1;
  return true;
}

void TTablePicture::RecordFirstLit(const TPointSource& points, std::int32_t first, std::int32_t last) {
  InBlocks(first, last, [&](std::int32_t fromPoint, std::int32_t toPoint) {
    ForEachMark<false, false>(points, fromPoint, toPoint,
                       [](QRgb*, std::int32_t* lit, int from, int to, std::int32_t i) {
                         for (int c = from; c < to; ++c) lit[c] = std::min(lit[c], i);
                       });
  });
}

void TTablePicture::ComposeTrace(std::int32_t last) {
  const int width = FImage.width(), height = FImage.height();
  for (int y = 0; y < height; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
    const std::int32_t* lit = FFirstLit.data() + static_cast<std::ptrdiff_t>(y) * width;
    for (int c = 0; c < width; ++c) line[c] = lit[c] <= last ? FInk : FPaper;
  }
  DrawOutline(0, height);
  MarkChanged(0, height - 1);
}

void TTablePicture::DrawTrace(const TState& state) {
  const TRun run = state.Run.First > state.Run.Last ? TRun{} : state.Run;
  Clear();
  DrawOutline(0, FImage.height());
  DrawPoints(state.Points, run.First, run.Last, false);
  FShows = TShows::Trace;
  FTraceGeneration = state.PathGeneration;
  FTraceRun = run;
  ++FFullRedraws;
}

TTablePicture::TResult TTablePicture::ShowDensity(const TState& state, bool recount) {
  try {
    CountDensity(state, recount);
  } catch (const std::bad_alloc&) {
    FDensity = TDensityPicture();
    FDensityCounted = false;
    FShows = TShows::Nothing;
    return TResult::DensityOutOfMemory;
  }
  ComposeDensity(FShows != TShows::Density);
  FShows = TShows::Density;
  return TResult::Done;
}

void TTablePicture::CountDensity(const TState& state, bool recount) {
  const TRun run = state.Run.First > state.Run.Last ? TRun{} : state.Run;
  const TDensityPicture::TGeometry geometry = DensityGeometry(state.Canvas);
  const bool same = !recount && FDensityCounted && geometry == FDensity.Geometry() &&
                    FDensityGeneration == state.PathGeneration && run.First == FDensityRun.First;
  // The furthest counts, kept when stepping back from them: coming back costs the points
  // between rather than all of them.
  bool farKept = same && FFarKept && FFarGeneration == state.PathGeneration &&
                       FFarGeometry == geometry && FFarRun.First == run.First;
  if (same) {
    if (run.Last < FDensityRun.Last && (!farKept || FDensityRun.Last > FFarRun.Last)) {
      KeepFarCounts(state);
      farKept = FFarKept;
    }
    MoveDensityTo(state, run, farKept);
  } else {
    if (FDensityAllocationFails) throw std::bad_alloc();
    FDensityCounted = false;
    FFarKept = false;
    FDensity.Reset(geometry);
    InBlocks(run.First, run.Last, [&](std::int32_t from, std::int32_t to) {
      FDensity.Add(state.Points, from, to);
    });
    FDensityCounted = true;
    FDensityGeneration = state.PathGeneration;
    ++FFullRedraws;
  }
  FDensityRun = run;
  KeepCheckpoint(state);
}

void TTablePicture::MoveDensityTo(const TState& state, TRun run, bool farKept) {
  // Where the counts can start from: the point their run ends at, and the counts to take
  // (none: those at hand); -1 with First: afresh.
  struct TStart {
    std::int64_t Last;
    const std::vector<std::uint32_t>* Counts;
    std::uint32_t Max;
  };
  std::vector<TStart> starts{{FDensityRun.Last, nullptr, 0}, {run.First - 1, nullptr, 0}};
  if (farKept) starts.push_back({FFarRun.Last, &FFarCounts, FFarMax});
  if (run.First == 0 && FCheckpointGeneration == state.PathGeneration &&
      FCheckpointGeometry == FDensity.Geometry()) {
    for (const TCheckpoint& c : FCheckpoints) starts.push_back({c.Last, &c.Counts, c.Max});
  }
  const auto cost = [&run](const TStart& s) { return std::abs(run.Last - s.Last); };
  std::size_t best = 0;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    if (cost(starts[i]) < cost(starts[best])) best = i;
  }
  const TStart& start = starts[best];
  if (best == 1) {
    FDensity.Reset(FDensity.Geometry());
    ++FFullRedraws;
  } else if (start.Counts != nullptr) {
    FDensity.SetCounts(*start.Counts, start.Max);
  }
  const auto last = static_cast<std::int32_t>(start.Last);
  if (last < run.Last) {
    FDensity.Add(state.Points, last + 1, run.Last);
  } else if (last > run.Last) {
    FDensity.Remove(state.Points, run.Last + 1, last);
  } else {
    FDensity.RefreshColours();
  }
}

void TTablePicture::KeepCheckpoint(const TState& state) {
  if (!FDensityCounted || FDensityRun.First != 0 || FDensityRun.Last < 0) return;
  if (FCheckpointGeneration != state.PathGeneration || FCheckpointGeometry != FDensity.Geometry()) {
    FCheckpoints.clear();
    FCheckpointGeneration = state.PathGeneration;
    FCheckpointGeometry = FDensity.Geometry();
  }
  const std::int32_t last = FDensityRun.Last;
  if (last + 1 < FCheckpointEvery) return;  // counting afresh is as cheap
  const auto after = std::lower_bound(
      FCheckpoints.begin(), FCheckpoints.end(), last,
      [](const TCheckpoint& c, std::int32_t at) { return c.Last < at; });
  if (after != FCheckpoints.end() && after->Last - last < FCheckpointEvery) return;
  if (after != FCheckpoints.begin() && last - std::prev(after)->Last < FCheckpointEvery) return;
  try {
    if (FDensityAllocationFails) throw std::bad_alloc();
    FCheckpoints.insert(after, {last, FDensity.Counts(), FDensity.MaxCount()});
  } catch (const std::bad_alloc&) {
    // Without the copy a step back counts more points; nothing else changes.
  }
}

void TTablePicture::KeepFarCounts(const TState& state) {
  FFarKept = false;
  try {
    if (FDensityAllocationFails) throw std::bad_alloc();
    FFarCounts = FDensity.Counts();
  } catch (const std::bad_alloc&) {
    FFarCounts = {};  // stepping forward again counts the points instead
    return;
  }
  FFarMax = FDensity.MaxCount();
  FFarRun = FDensityRun;
  FFarGeneration = state.PathGeneration;
  FFarGeometry = FDensity.Geometry();
  FFarKept = true;
}

void TTablePicture::ComposeDensity(bool allRows) {
  FDensity.RefreshColours();
  const int width = FImage.width(), height = FImage.height();
  TDensityPicture::TRows rows =
      allRows ? TDensityPicture::TRows{0, height - 1} : FDensity.ChangedRows();
  FDensity.MarkDrawn();
  const TDensityPicture::TGeometry& geometry = FDensity.Geometry();
  if (rows.First > rows.Last || geometry.Width != width || geometry.Height != height) return;
  const QRgb* colours = FDensity.Colours().data();
  for (int r = rows.First; r <= rows.Last; ++r) {
    std::memcpy(FImage.scanLine(height - 1 - r), colours + static_cast<std::ptrdiff_t>(r) * width,
                static_cast<std::size_t>(width) * sizeof(QRgb));
  }
  // The copied rows took the outline away where they cross it.
  DrawOutline(rows.First, rows.Last + 1);
  MarkChanged(height - 1 - rows.Last, height - 1 - rows.First);
}

template <bool kCountDensity, bool kDraws, typename TMark>
void TTablePicture::ForEachMark(const TPointSource& points, std::int32_t first,
                                std::int32_t last, TMark mark) {
  if (first > last || FImage.isNull()) return;
  const int width = FImage.width(), height = FImage.height();
  const int size = FPointSize;
  const double toFirst = size / 2.0 - 0.5;  // PointFirstPixel(v) = floor(v - toFirst)
  uchar* const bits = FImage.bits();
  const qsizetype stride = FImage.bytesPerLine();
  std::int32_t* const lit = FFirstLit.empty() ? nullptr : FFirstLit.data();
  int lowRow = height, highRow = -1;  // image rows
  int lastC0 = std::numeric_limits<int>::min(), lastR0 = 0;
  std::int64_t countedPixel = -1;  // the density pixel of the points not yet counted
  std::uint32_t pending = 0;
  // A path wanders over the whole picture, and the pixels (and counts) of the square a new
  // point marks are mostly out of the caches: they are asked for a few squares ahead, so that
  // the memory works on several at once instead of one miss after another. Only the memory's
  // order of work changes; what is drawn is the same. (Written out in the loop: the compiler
  // drops a prefetch left in a function of its own, which has no other effect.)
  const std::uint32_t* const counts = kCountDensity ? FDensity.Counts().data() : nullptr;
  constexpr std::int64_t KAhead = 32;  // points: several squares at the usual step
  // Block by block; what one block leaves (the last square marked, the pixel being counted)
  // carries over to the next, as if the points came in one piece.
  points.ForEachBlock(
      first, last, [&](const TVector2* block, std::int64_t blockFirst, std::int64_t blockCount) {
        // The window points of the next KAhead points, each computed once: when it is asked
        // for, and again when it is drawn.
        TVector2 ahead[KAhead];
        for (std::int64_t k = 0; k < std::min(KAhead, blockCount); ++k) {
          ahead[k] = TableGeometry::WindowPointOf(FCanvas.View, block[k]);
        }
        for (std::int64_t j = 0; j < blockCount; ++j) {
          const auto i = static_cast<std::int32_t>(blockFirst + j);
          const TVector2 at = ahead[j % KAhead];
          if (j + KAhead < blockCount) {
            const TVector2 next = TableGeometry::WindowPointOf(FCanvas.View, block[j + KAhead]);
            ahead[j % KAhead] = next;
            if (next.X >= 0 && next.X < width && next.Y >= 0 && next.Y < height) {
              const int c = static_cast<int>(next.X), r = static_cast<int>(next.Y);
              const int row = height - 1 - r;
              if constexpr (kCountDensity) {
                __builtin_prefetch(counts + static_cast<std::ptrdiff_t>(r) * width + c, 1);
              }
              __builtin_prefetch(bits + row * stride + c * 4, 1);
              if (lit != nullptr) {
                __builtin_prefetch(lit + static_cast<std::ptrdiff_t>(row) * width + c, 1);
              }
            }
          }
          const double x = at.X - toFirst, y = at.Y - toFirst;
          // floor(x) in [1 - size, width) and floor(y) in [1 - size, height): some pixel on the
          // canvas. Compared as doubles first: a point far outside (or not a number) never reaches
          // a conversion.
          if (!(x >= 1 - size && x < width && y >= 1 - size && y < height)) continue;
          if constexpr (kCountDensity) {
            // The density view's pixel of the point (TableGeometry::PixelOf), from the same window
            // coordinate. Neighbouring points often share it: they are counted together.
            if (at.X >= 0 && at.X < width && at.Y >= 0 && at.Y < height) {
              const std::int64_t pixel =
                  static_cast<std::int64_t>(at.Y) * width + static_cast<int>(at.X);
              if (pixel != countedPixel) {
                if (pending > 0) FDensity.CountPixel(countedPixel, pending);
                countedPixel = pixel;
                pending = 0;
              }
              ++pending;
            }
          }
          int c0 = static_cast<int>(x), r0 = static_cast<int>(y);
          c0 -= c0 > x ? 1 : 0;
          r0 -= r0 > y ? 1 : 0;
          // Neighbouring points often share their square: the earlier one has marked it already.
          if (c0 == lastC0 && r0 == lastR0) continue;
          lastC0 = c0;
          lastR0 = r0;
          const int cBegin = std::max(c0, 0), cEnd = std::min(c0 + size, width);
          const int rBegin = std::max(r0, 0), rEnd = std::min(r0 + size, height);
          for (int r = rBegin; r < rEnd; ++r) {
            const int imageRow = height - 1 - r;
            mark(reinterpret_cast<QRgb*>(bits + imageRow * stride),
                 lit == nullptr ? nullptr : lit + static_cast<std::ptrdiff_t>(imageRow) * width,
                 cBegin, cEnd, i);
          }
          lowRow = std::min(lowRow, height - rEnd);
          highRow = std::max(highRow, height - 1 - rBegin);
          if constexpr (kDraws) {
            MarkTilesChanged(cBegin, cEnd - 1, height - rEnd, height - 1 - rBegin);
          }
        }
      });
  if constexpr (kCountDensity) {
    if (pending > 0) FDensity.CountPixel(countedPixel, pending);
  }
  FMarkedRows = lowRow <= highRow ? TRows{lowRow, highRow} : TRows{};
}

void TTablePicture::DrawPoints(const TPointSource& points, std::int32_t first, std::int32_t last,
                               bool record, bool countDensity) {
  InBlocks(first, last, [&](std::int32_t from, std::int32_t to) {
    DrawPointsAtOnce(points, from, to, record, countDensity);
  });
}

void TTablePicture::DrawPointsAtOnce(const TPointSource& points, std::int32_t first,
                                     std::int32_t last, bool record, bool countDensity) {
  // Growing the trace past every point the map has seen: a pixel the picture shows white is in
  // the map already (or is the outline's, which the map need not hold), so only pixels still
  // black are looked up in it, the picture's own row being in the cache for the write anyway.
  const QRgb ink = FInk;
  const auto drawAndRecord = [ink](QRgb* line, std::int32_t* lit, int from, int to,
                                   std::int32_t i) {
    for (int c = from; c < to; ++c) {
      if (line[c] != ink) {
        line[c] = ink;
        lit[c] = i;
      }
    }
  };
  if (record && FLitValid && countDensity) {
    ForEachMark<true, true>(points, first, last, drawAndRecord);
  } else if (record && FLitValid) {
    ForEachMark<false, true>(points, first, last, drawAndRecord);
  } else {
    ForEachMark<false, true>(points, first, last,
                       [ink](QRgb* line, std::int32_t*, int from, int to, std::int32_t) {
                         // Most points are two pixels wide: two stores cost less than a call
                         // to fill them.
                         if (to - from == 2) {
                           line[from] = line[from + 1] = ink;
                         } else {
                           std::fill(line + from, line + to, ink);
                         }
                       });
  }
  MarkRowsChanged(FMarkedRows.First, FMarkedRows.Last);
}

void TTablePicture::DrawOutline(int fromRow, int toRow) {
  using TableGeometry::HalfSize;
  const int width = FImage.width(), height = FImage.height();
  const int w = FLineWidth;
  const TVector2 low = TableGeometry::WindowPointOf(FCanvas.View, {-HalfSize, -HalfSize});
  const TVector2 high = TableGeometry::WindowPointOf(FCanvas.View, {HalfSize, HalfSize});
  const int left = ClampedPixel(WallFirstPixel(low.X, w), w, width);
  const int right = ClampedPixel(WallFirstPixel(high.X, w), w, width);
  const int bottom = ClampedPixel(WallFirstPixel(low.Y, w), w, height);
  const int top = ClampedPixel(WallFirstPixel(high.Y, w), w, height);
  const int rBegin = std::max(fromRow, 0), rEnd = std::min(toRow, height);
  auto fill = [&](int c0, int c1, int r0, int r1) {
    FillRect(c0, c1, std::max(r0, rBegin), std::min(r1, rEnd), FInk);
  };
  fill(left, right + w, bottom, bottom + w);  // bottom wall, corners included
  fill(left, right + w, top, top + w);        // top wall
  fill(left, left + w, bottom, top + w);      // left wall
  fill(right, right + w, bottom, top + w);    // right wall
}

void TTablePicture::FillRect(int c0, int c1, int r0, int r1, QRgb colour) {
  const int width = FImage.width(), height = FImage.height();
  c0 = std::max(c0, 0);
  c1 = std::min(c1, width);
  r0 = std::max(r0, 0);
  r1 = std::min(r1, height);
  if (c0 >= c1) return;
  for (int r = r0; r < r1; ++r) {
    QRgb* line = reinterpret_cast<QRgb*>(FImage.scanLine(height - 1 - r));
    std::fill(line + c0, line + c1, colour);
  }
}

void TTablePicture::RemoveMarks() {
  // Backwards: where marks overlap, the first one drawn kept the picture's own pixel.
  for (auto it = FUnderMarks.rbegin(); it != FUnderMarks.rend(); ++it) {
    reinterpret_cast<QRgb*>(FImage.scanLine(it->Row))[it->Column] = it->Pixel;
    MarkChanged(it->Row, it->Row);
  }
  FUnderMarks.clear();
}

void TTablePicture::DrawMarks(const TState& state) {
  const TRun run = state.Run;
  if (!state.MarkBall || FImage.isNull() || run.First > run.Last || run.Last < 0 ||
      static_cast<std::size_t>(run.Last) >= state.Points.size())
    return;
  DrawStartMark(TableGeometry::WindowPointOf(FCanvas.View, state.Points[0]));
  DrawRing(TableGeometry::WindowPointOf(FCanvas.View, state.Points[run.Last]));
}

void TTablePicture::DrawStartMark(TVector2 at) {
  const int width = FImage.width(), height = FImage.height();
  const int size = StartMarkSize(FCanvas.Ratio, FCanvas.Scale);
  const int c0 = ClampedPixel(PointFirstPixel(at.X, size), size, width);
  const int r0 = ClampedPixel(PointFirstPixel(at.Y, size), size, height);
  for (int r = std::max(r0, 0); r < std::min(r0 + size, height); ++r)
    for (int c = std::max(c0, 0); c < std::min(c0 + size, width); ++c)
      MarkPixel(c, r, MarkColours::Start);
}

void TTablePicture::DrawRing(TVector2 at) {
  const double outer = RingOuterRadius(FCanvas.Ratio, FCanvas.Scale);
  const double inner = RingInnerRadius(FCanvas.Ratio, FCanvas.Scale);
  // The columns and rows whose centres lie within outer of the point, on the canvas. Compared
  // as doubles: a point far outside (or not a number) gives none and reaches no conversion.
  const double cLow = std::max(0.0, std::ceil(at.X - outer - 0.5));
  const double cHigh = std::min(FImage.width() - 1.0, std::floor(at.X + outer - 0.5));
  const double rLow = std::max(0.0, std::ceil(at.Y - outer - 0.5));
  const double rHigh = std::min(FImage.height() - 1.0, std::floor(at.Y + outer - 0.5));
  if (!(cLow <= cHigh && rLow <= rHigh)) return;
  for (int r = static_cast<int>(rLow); r <= static_cast<int>(rHigh); ++r) {
    const double dy = r + 0.5 - at.Y;
    for (int c = static_cast<int>(cLow); c <= static_cast<int>(cHigh); ++c) {
      const double dx = c + 0.5 - at.X;
      const double d2 = dx * dx + dy * dy;
      if (d2 > inner * inner && d2 <= outer * outer) MarkPixel(c, r, MarkColours::Ball);
    }
  }
}

int TTablePicture::StartMarkSize(double ratio, double scale) {
  return SizeScale::Scaled(2 * PointSize(ratio), scale);
}

void TTablePicture::MarkPixel(int c, int r, QRgb colour) {
  const int row = FImage.height() - 1 - r;
  QRgb& pixel = reinterpret_cast<QRgb*>(FImage.scanLine(row))[c];
  FUnderMarks.push_back({row, c, pixel});
  pixel = colour;
  MarkChanged(row, row);
}

void TTablePicture::Clear() {
  if (FImage.isNull()) return;
  FImage.fill(FPaper);
  MarkChanged(0, FImage.height() - 1);
}

void TTablePicture::MarkChanged(int first, int last) {
  if (first > last) return;
  if (FTileColumns > 0) MarkTilesChanged(0, FImage.width() - 1, first, last);
  MarkRowsChanged(first, last);
}

void TTablePicture::MarkRowsChanged(int first, int last) {
  if (first > last) return;
  if (FChanged.First > FChanged.Last) {
    FChanged = {first, last};
    return;
  }
  FChanged.First = std::min(FChanged.First, first);
  FChanged.Last = std::max(FChanged.Last, last);
}

TDensityPicture::TGeometry TTablePicture::DensityGeometry(const TCanvas& canvas) {
  return {canvas.Width, canvas.Height, canvas.View};
}
