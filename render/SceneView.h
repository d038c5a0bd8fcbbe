#pragma once

// The scene: the table outline and the part of the billiard path it is told to show, drawn
// with OpenGL into a native window of its own. The main window embeds it above its command
// panel, so that a repaint of a button never recomposes the scene and a frame never
// recomposes the widgets.
//
// The view maps the world [-10, 10] x [-10, 10] onto a viewport given by the main window's
// outer size: glViewport(0, 20, W, H - 20) in the main window's client coordinates, counted
// up from the client's bottom edge. The scene window may start above that edge (the panel
// lies between); its viewport is shifted so that the table lands on the same pixels.
//
// The trace only grows between resets and every mark is the same opaque white, so the scene
// keeps the picture it has drawn (the window's own framebuffer object) and adds only the
// points shown since; it starts again from a cleared picture only when the kept one no
// longer holds. Either way the pixels are those of a full redraw.
//
// The density view shows the same points as a visit-density picture instead: black where no
// point fell, elsewhere a colour for how many points fell on that device pixel (see
// TDensityPicture for which pixel a point counts for and the colour scale), and the outline
// in white on top. Its counts are kept like the trace picture: when the shown points only grow
// the new ones are added, anything else counts afresh.
//
// Sizes are logical pixels; on a dense screen points are 2 and the outline 1 logical pixel
// wide, and the density counts device pixels. A pure view: it never changes what it is given.
// User-interface thread only.

#include <QImage>
#include <QOpenGLWindow>
#include <cstdint>
#include <vector>

#include "common/TVector2.h"
#include "render/DensityPicture.h"

class TSceneView : public QOpenGLWindow {
  Q_OBJECT
 public:
  explicit TSceneView(QWindow* parent = nullptr);
  ~TSceneView() override;

  // The path's points, not owned; count may be 0. Calling it again (also with the same
  // storage, which a new run refills) means the content changed.
  void SetPath(const TVector2* points, std::int32_t count);
  // The points to show, first..last inclusive; none when first > last.
  void SetShown(std::int32_t first, std::int32_t last);
  // The main window's outer width and height (frame included), and how far the scene
  // window's bottom edge lies above the client's bottom edge.
  void SetView(int W, int H, int bottomOffset = 0);
  // On: the shown points as the density picture instead of the white trace, whatever the
  // draw mode. A point counts for the device pixel containing its window coordinate under the
  // view, (ViewX + (x + 10) / 20 * ViewWidth, ViewY + (y + 10) / 20 * ViewHeight) floored,
  // and only inside the window. Switching back shows the trace exactly as before (drawn
  // afresh).
  void SetDensity(bool on);
  bool Density() const { return FDensity; }
  // Makes the density view's room for the scene's present size, before it is switched on.
  // Throws std::bad_alloc when the memory is not there; nothing is shown differently then.
  void ReserveDensity();

  // Paints now instead of at the next update request (tests, benchmarks, picture saving).
  void RenderNow();

  // --- For tests and benchmarks ---------------------------------------------------------------
  // Kept: the kept picture described above. Immediate: every paint clears and redraws the
  // whole picture, one glVertex2d call per point; the plain way, kept as the baseline that the
  // kept picture is checked and measured against. The mode concerns the trace only.
  enum class TDrawMode { Kept, Immediate };
  void SetDrawMode(TDrawMode mode);
  TDrawMode DrawMode() const { return FDrawMode; }
  // Paints that drew the picture from scratch, since construction: for the trace, those that
  // cleared it and drew every shown point; for the density view, those that counted every
  // shown point afresh.
  std::int64_t FullRedrawCount() const { return FFullRedraws; }
  // The density view's counts as of its last paint, one per device pixel of the window, row
  // by row from the bottom row up (TDensityPicture::Counts); empty before the first.
  const std::vector<std::uint32_t>& DensityCounts() const { return FDensityPicture.Counts(); }
  // The colour the density view gives a pixel with count visits when the most visited has
  // maxCount (TDensityPicture::Colour).
  static QRgb DensityColour(std::uint32_t count, std::uint32_t maxCount) {
    return TDensityPicture::Colour(count, maxCount);
  }
  // Makes every allocation of the density view fail, as it would short of memory.
  void SetDensityAllocationFails(bool fail) { FDensityAllocationFails = fail; }

 signals:
  // A paint could not get the memory for the density view. The scene has let go of the
  // density counts and shows the table without points until the owner switches the view off
  // (or on again when there may be room). Sent once per failure, never on every paint.
  void DensityOutOfMemory();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  // The points a picture shows, First..Last inclusive, both within the path; none when
  // First > Last.
  struct TRun {
    std::int32_t First = 0;
    std::int32_t Last = -1;
    friend bool operator==(const TRun&, const TRun&) = default;
  };
  // Everything the kept picture depends on apart from the points: the framebuffer it lives
  // in, its size, the viewport, the mark sizes and the path's content.
  struct TCanvas {
    unsigned Framebuffer = 0;
    int DeviceWidth = 0;
    int DeviceHeight = 0;
    int ViewX = 0, ViewY = 0, ViewWidth = 0, ViewHeight = 0;
    float PointSize = 0, LineWidth = 0;
    std::uint64_t PathGeneration = 0;
    friend bool operator==(const TCanvas&, const TCanvas&) = default;
  };

  TRun WantedRun() const;
  TCanvas CurrentCanvas() const;
  static void ApplyCanvas(const TCanvas& canvas);
  void DrawFull(const TRun& run);
  void DrawPoints(std::int32_t first, std::int32_t last) const;
  void DrawImmediate(const TRun& run);
  // Brings the kept picture up to run.
  void UpdateKeptPicture(const TCanvas& canvas, const TRun& run);
  // Brings the density counts up to run, and the framebuffer up to the density picture.
  void UpdateDensityView(const TCanvas& canvas, const TRun& run);
  void CountDensity(const TCanvas& canvas, const TRun& run);
  void DrawDensityRows(const TCanvas& canvas, TDensityPicture::TRows rows) const;
  static TDensityPicture::TGeometry DensityGeometry(const TCanvas& canvas);
  // A density view that could not get its memory: the counts are let go, the table shows its
  // outline only.
  void DensityFailed(const TCanvas& canvas);
  void ReleaseGL();

  const TVector2* FPoints = nullptr;
  std::int32_t FCount = 0;
  std::int32_t FFirst = 0;
  std::int32_t FLast = -1;
  int FViewW = -1;  // -1 until SetView: the view then follows the window's own size
  int FViewH = -1;
  int FBottomOffset = 0;
  std::uint64_t FPathGeneration = 0;
  TDrawMode FDrawMode = TDrawMode::Kept;
  bool FDensity = false;

  bool FGLReady = false;
  bool FKeptValid = false;
  TCanvas FKeptCanvas;
  TRun FKeptRun;
  std::int64_t FFullRedraws = 0;

  // The density counts of FDensityRun of the path generation FDensityGeneration, and whether
  // the framebuffer (of FDensityCanvas) shows them as of the picture's last MarkDrawn.
  TDensityPicture FDensityPicture;
  bool FDensityCounted = false;
  TRun FDensityRun;
  std::uint64_t FDensityGeneration = 0;
  bool FDensityShown = false;
  TCanvas FDensityCanvas;
  bool FDensityAllocationFails = false;
  // The density view failed for want of memory and has not been switched off since.
  bool FDensityFailed = false;
};
