#pragma once

// The scene's picture as data: the table's outline and the shown part of the billiard path,
// or their visit density, as the pixels of an image that our own code computes. The screen
// shows this image and saved pictures are made from it, so they agree pixel for pixel on every
// machine and driver, and making it needs neither a display nor OpenGL. Plain data: no OpenGL,
// no widget; use it from one thread at a time.
//
// Canvas. The scene area, Width x Height device pixels, with the view's viewport
// (TableGeometry::ViewportOf, or SquareViewportOf) in the same pixels and the device pixel
// ratio. Window coordinates count right from the left edge and up from the bottom edge; pixel
// (c, r) covers [c, c + 1) x [r, r + 1) and its centre is (c + 1/2, r + 1/2). The image stores
// the top row first: window row r is image row Height - 1 - r.
//
// The rule. Every mark is an axis-aligned rectangle in window coordinates and lights exactly
// the pixels of the canvas whose centres lie in it:
// - A point of the path at window coordinate (x, y) = TableGeometry::WindowPointOf(View, p)
//   is the square of side s = PointSize centred there, holding its right and top edges but not
//   its left and bottom ones: the pixels with centres in (x - s/2, x + s/2] x (y - s/2, y + s/2],
//   which are the s columns from floor(x - s/2 + 1/2) and the s rows from floor(y - s/2 + 1/2).
//   This is where OpenGL puts a non-antialiased point of size s (for an even s, the square
//   around floor(x + 1/2)).
// - The outline. With L, R the window x of the world's x = -HalfSize and +HalfSize, B, T the
//   window y of y = -HalfSize and +HalfSize, and w = LineWidth: the pixels with centres in
//   [L - w/2, R + w/2) x [B - w/2, T + w/2) and not in [L + w/2, R - w/2) x [B + w/2, T - w/2).
//   Each wall is a band w wide centred on it, reaching w/2 past its ends so that the corners
//   are closed; a wall at v takes the w columns (or rows) from ceil(v - w/2 - 1/2). The bands
//   hold their left and bottom edges, so a wall lying on a pixel boundary falls in the pixel
//   left of or below it, where OpenGL draws such a line.
// - Sizes in device pixels: PointSize = round(2 * ratio), LineWidth = round(ratio), halves
//   rounded up, each at least 1 (2 and 1 logical pixels).
// - Trace view: black, the outline white, the shown points white on top. Density view: each
//   pixel TDensityPicture's colour for its count (which pixel a point counts for is
//   TDensityPicture's rule, one pixel a point), the outline white on top. The light theme
//   swaps black and white, and takes the density's light colours.
// - The marks, when the state asks for them and shows any point, on top of everything: the
//   path's first point as a square of side StartMarkSize by the points' rule in
//   MarkColours::Start, then a ring around the newest point shown in MarkColours::Ball, the
//   pixels whose centres lie at a distance d from its window coordinate with
//   RingInnerRadius < d <= RingOuterRadius. Both grow with the canvas's Scale.
//
// Keeping. Show() brings the picture to a wanted state at the cost of what changed: when the
// trace only grew (same canvas, path content and first point, a later last point) it draws the
// new points on the picture it has. The whole trace up to any point (the points from the first)
// is kept as a first-lit map, one index per pixel, so that stepping back or forth costs one
// pass over the pixels whatever the length of the run. The density counts grow by the new
// points and shrink by the points stepped back over, whichever is fewer of those and of the
// points shown (and stay kept while the trace is shown); the counts of the furthest point are
// kept too once the view steps back from it, so that going forward again costs the points
// between that point and the new end when they are fewer. Anything else (a new path, a new
// canvas, the single point) draws the picture from scratch. Either way the pixels are those
// Redraw() gives: the order in which points are drawn never matters, all of them being the
// same opaque white. The marks are taken off first (the pixels under them are kept while they
// are shown) and drawn again last, so that they never stay behind where the ball was.

#include <QImage>
#include <QRgb>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/PointSource.h"
#include "common/TVector2.h"
#include "common/TableGeometry.h"
#include "common/InclusiveRange.h"
#include "render/DensityPicture.h"

class TTablePicture {
 public:
  // The scene area in device pixels, the viewport in the same pixels and the device pixel
  // ratio (only the mark sizes and the image's ratio depend on it).
  struct TCanvas {
    int Width = 0;
    int Height = 0;
    TableGeometry::TViewport View;
    double Ratio = 1.0;
    // How much the marks grow with the window they are shown in (SizeScale::Of), 1 at the
    // default size.
    double Scale = 1.0;
    // The light theme: a white table, the outline and the points black, the density's light
    // colours (TDensityPicture). Off: black, with white outline and points.
    bool Light = false;
    friend bool operator==(const TCanvas&, const TCanvas&) = default;
  };
  // Points First..Last inclusive of the path; none when First > Last.
  using TRun = TInclusiveRange<std::int32_t>;
  // Everything the picture shows. Stored points are not owned; Run lies within them. Computed
  // points are made a block at a time as they are drawn.
  // PathGeneration changes whenever the points' content may have changed (a new run refills
  // the same storage), so that nothing of the old content is kept.
  struct TState {
    TCanvas Canvas;
    TPointSource Points;
    std::uint64_t PathGeneration = 0;
    TRun Run;
    bool Density = false;
    // The newest point shown ringed and the path's first point marked.
    bool MarkBall = false;
  };
  // Rows of the image, First..Last inclusive, counted from the top (QImage's order); none when
  // First > Last.
  using TRows = TInclusiveRange<int>;
  enum class TResult {
    Done,
    // The density view could not get its memory: the density counts are let go and the
    // picture is not brought up to the state; show another state (the trace, or the outline
    // alone) to draw one.
    DensityOutOfMemory,
  };

  // Brings the picture to state, adding to what it has where the state only grew.
  TResult Show(const TState& state);

  // For work that must end soon when asked (a command told to stop): drawing points looks at
  // stopAsked once a block of KStopBlock points and, when it answers true, stops there. The
  // picture is then unfinished and is to be thrown away. None unless set.
  void SetStopCheck(std::function<bool()> stopAsked) { FStopAsked = std::move(stopAsked); }
  static constexpr std::int32_t KStopBlock = 1 << 16;
  // Draws state from scratch, whatever the picture had: the baseline Show() is held to.
  TResult Redraw(const TState& state);

  // The picture, Canvas.Width x Canvas.Height, Format_RGB32, device pixel ratio Canvas.Ratio
  // (null when the canvas is empty). Valid until the next Show() or Redraw().
  const QImage& Image() const { return FImage; }
  // The rows that changed since the last MarkUploaded() (every row after a new canvas).
  TRows ChangedRows() const { return FChanged; }
  // Finer: the image cut into tiles of KTileSize x KTileSize pixels (those at the right and
  // bottom edges cut short), TileColumns() of them a row, row after row from the top, each
  // nonzero when a pixel in it may have changed since the last MarkUploaded(). Every changed
  // pixel lies in such a tile. A trace that grows marks the tiles its new points reach, so that
  // a copy of the changed tiles costs about the new points' length, not the picture's area.
  // Empty when the image is null.
  static constexpr int KTileSize = 64;
  const std::vector<std::uint8_t>& ChangedTiles() const { return FChangedTiles; }
  int TileColumns() const { return FTileColumns; }
  void MarkUploaded() {
    FChanged = {};
    std::fill(FChangedTiles.begin(), FChangedTiles.end(), std::uint8_t{0});
  }

  // Pictures drawn from scratch since construction: for the trace, those that cleared the
  // image and drew every shown point, or entered them all in a new first-lit map; for the
  // density view, those that counted every shown point afresh.
  std::int64_t FullRedrawCount() const { return FFullRedraws; }

  // Makes the density counts' room for canvas, before the density view is shown; counts kept
  // for the same canvas stay. Throws std::bad_alloc when the memory is not there; the picture
  // shows the same then.
  void ReserveDensity(const TCanvas& canvas);
  // The density counts as of the last picture of the density view, one per device pixel, row
  // by row from the bottom row up (TDensityPicture::Counts); empty before the first.
  const std::vector<std::uint32_t>& DensityCounts() const { return FDensity.Counts(); }
  // The highest of those counts; 0 before the first.
  std::uint32_t DensityMaxCount() const { return FDensity.MaxCount(); }
  // While the whole trace is shown, also count its points for the density view (without
  // colouring them), so that switching to the density view at the end of a long run costs one
  // pass over the pixels rather than a count of every point. Off unless set.
  void SetKeepDensityReady(bool keep) { FKeepDensityReady = keep; }
  // The density view keeps a copy of its counts every so many points of the trace (at least),
  // so that a step back or a jump costs at most about half that many points counted, whatever
  // the run's length. Each copy takes a count per device pixel.
  static constexpr std::int32_t KCheckpointEvery = 1 << 23;
  void SetCheckpointEvery(std::int32_t points) { FCheckpointEvery = std::max(points, 1); }
  // Makes every allocation of the density counts fail, as it would short of memory.
  void SetDensityAllocationFails(bool fail) { FDensityAllocationFails = fail; }

  // --- The rule in numbers ----------------------------------------------------------------------
  static int PointSize(double ratio);
  static int LineWidth(double ratio);
  // The first column (or row) a point at window coordinate v lights, before clipping to the
  // canvas: floor(v - size/2 + 1/2); it lights size of them.
  static double PointFirstPixel(double v, int size);
  // The first column (or row) of a wall at window coordinate v: ceil(v - width/2 - 1/2); it
  // takes width of them.
  static double WallFirstPixel(double v, int width);
  // The marked ball's ring, in device pixels: 7 and 5 logical pixels at the default size, times
  // the scale.
  static double RingOuterRadius(double ratio, double scale = 1) { return 7 * ratio * scale; }
  static double RingInnerRadius(double ratio, double scale = 1) { return 5 * ratio * scale; }
  // The start mark's side in device pixels: twice PointSize at the default size, grown with
  // the scale (SizeScale::Scaled).
  static int StartMarkSize(double ratio, double scale = 1);

 private:
  enum class TShows { Nothing, Trace, Density };

  void SetCanvas(const TCanvas& canvas);
  void ShowTrace(const TState& state);
  void DrawTrace(const TState& state);
  TResult ShowDensity(const TState& state, bool recount);
  void CountDensity(const TState& state, bool recount);
  void ComposeDensity(bool allRows);
  // Lights the marks of points[first..last]; with record, also enters them in the first-lit map.
  // With countDensity, also counts them in the density counts (colours left behind).
  void DrawPoints(const TPointSource& points, std::int32_t first, std::int32_t last, bool record,
                  bool countDensity = false);
  void DrawPointsAtOnce(const TPointSource& points, std::int32_t first, std::int32_t last,
                        bool record, bool countDensity);
  // Calls work(from, to) over first..last: at once, or with a stop check a block at a time,
  // ending early when it answers true.
  template <typename TWork>
  void InBlocks(std::int32_t first, std::int32_t last, const TWork& work) {
    if (!FStopAsked) {
      work(first, last);
      return;
    }
    for (std::int32_t from = first; from <= last; from += std::min(KStopBlock, last - from + 1)) {
      if (FStopAsked()) return;
      work(from, std::min(last, from + (KStopBlock - 1)));
    }
  }
  // Calls mark(imageLine, firstLitLine or null, fromColumn, toColumn, index) for every row of
  // every mark of points[first..last] on the canvas; FMarkedRows gets the image rows reached.
  // kDraws: mark() may change the picture, whose changed tiles then take in every mark's.
  template <bool kCountDensity, bool kDraws, typename TMark>
  void ForEachMark(const TPointSource& points, std::int32_t first, std::int32_t last, TMark mark);
  // Makes the first-lit map hold this path's content, from scratch when it held another;
  // false when it cannot get its memory.
  bool EnsureFirstLit(const TState& state);
  void RecordFirstLit(const TPointSource& points, std::int32_t first, std::int32_t last);
  // The trace of points 0..last from the first-lit map, the outline on top: one pass over the
  // pixels, whatever the number of points.
  void ComposeTrace(std::int32_t last);
  // The outline's pixels within window rows [fromRow, toRow).
  void DrawOutline(int fromRow, int toRow);
  // Fills window columns [c0, c1) x rows [r0, r1), clipped to the canvas, with colour.
  void FillRect(int c0, int c1, int r0, int r1, QRgb colour);
  void Clear();
  // Image rows first..last changed, all of their width.
  void MarkChanged(int first, int last);
  // Image rows first..last changed (ChangedRows), their changed tiles marked apart.
  void MarkRowsChanged(int first, int last);
  // The tiles of image columns c0..c1 x rows r0..r1 (inclusive, on the image) changed.
  void MarkTilesChanged(int c0, int c1, int r0, int r1) {
    const int tx0 = c0 / KTileSize, tx1 = c1 / KTileSize;
    for (int ty = r0 / KTileSize; ty <= r1 / KTileSize; ++ty) {
      std::uint8_t* tiles = FChangedTiles.data() + static_cast<std::ptrdiff_t>(ty) * FTileColumns;
      for (int tx = tx0; tx <= tx1; ++tx) tiles[tx] = 1;
    }
  }
  // Puts back the pixels under the marks, leaving the picture as if they had never been drawn.
  void RemoveMarks();
  // Draws the marks state asks for, keeping the pixels under them.
  void DrawMarks(const TState& state);
  void DrawStartMark(TVector2 at);
  void DrawRing(TVector2 at);
  // Sets window pixel (c, r), on the canvas, to colour, keeping what it was.
  void MarkPixel(int c, int r, QRgb colour);
  static TDensityPicture::TGeometry DensityGeometry(const TCanvas& canvas);

  std::function<bool()> FStopAsked;
  TCanvas FCanvas;
  int FPointSize = 1;
  int FLineWidth = 1;
  // The table's and the ink's colours in the canvas's theme.
  QRgb FPaper = 0xFF000000u;
  QRgb FInk = 0xFFFFFFFFu;
  QImage FImage;
  TRows FChanged;
  std::vector<std::uint8_t> FChangedTiles;
  int FTileColumns = 0;
  std::int64_t FFullRedraws = 0;

  // What the image shows: the view, and for the trace the path content and run drawn.
  TShows FShows = TShows::Nothing;
  std::uint64_t FTraceGeneration = 0;
  TRun FTraceRun;
  TRows FMarkedRows;

  // The pixels the marks cover, in the order they were drawn: image row, column, what was there.
  struct TUnderMark {
    int Row = 0;
    int Column = 0;
    QRgb Pixel = 0;
  };
  std::vector<TUnderMark> FUnderMarks;

  // Per pixel, in the image's order, the index of the first point whose mark lit it, for the
  // points 0..FLitSeen of path content FLitGeneration (when FLitValid). The trace of any prefix
  // is then the pixels whose index lies within it: stepping back or forth through a run of any
  // length costs one pass over the pixels, not one over the points.
  std::vector<std::int32_t> FFirstLit;
  bool FLitValid = false;
  std::uint64_t FLitGeneration = 0;
  std::int32_t FLitSeen = -1;

  // The density counts of FDensityRun of path content FDensityGeneration, when counted.
  TDensityPicture FDensity;
  bool FDensityCounted = false;
  TRun FDensityRun;
  std::uint64_t FDensityGeneration = 0;
  bool FDensityAllocationFails = false;
  bool FKeepDensityReady = false;
  // The density counts of the furthest run counted (FFarRun, path content FFarGeneration, on
  // geometry FFarGeometry), kept from the moment the view first stepped back from it.
  std::vector<std::uint32_t> FFarCounts;
  std::uint32_t FFarMax = 0;
  TRun FFarRun;
  std::uint64_t FFarGeneration = 0;
  TDensityPicture::TGeometry FFarGeometry;
  bool FFarKept = false;
  void KeepFarCounts(const TState& state);
  // Copies of the density counts of runs 0..Last of path content FCheckpointGeneration on
  // geometry FCheckpointGeometry, by Last, at least FCheckpointEvery points apart.
  struct TCheckpoint {
    std::int32_t Last = 0;
    std::vector<std::uint32_t> Counts;
    std::uint32_t Max = 0;
  };
  std::vector<TCheckpoint> FCheckpoints;
  std::uint64_t FCheckpointGeneration = 0;
  TDensityPicture::TGeometry FCheckpointGeometry;
  std::int32_t FCheckpointEvery = KCheckpointEvery;
  // Keeps a copy of the counts when they are of a run from the first point and no copy lies
  // within FCheckpointEvery of it; forgets copies of another path or geometry.
  void KeepCheckpoint(const TState& state);
  // Brings the counts from those of FDensityRun to those of run (the same first point): from
  // the counts at hand, the furthest counts, a copy, or afresh, whichever counts fewest points.
  void MoveDensityTo(const TState& state, TRun run, bool farKept);
  // Brings the density counts up to the trace's run, when they follow this path and canvas;
  // else counts the run afresh (or lets go of the counts when there is no room).
  void KeepDensityReady(const TState& state, TRun run);
};
