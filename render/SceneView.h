#pragma once

// The scene: the table outline and the revealed part of the billiard path, drawn with OpenGL
// into the widget that fills the main window's client area (the command panel lies over its
// bottom). World [-10, 10] x [-10, 10] is stretched onto the viewport; nothing keeps it square.
//
// The trace only grows between resets and every mark is the same opaque white, so the widget
// keeps the picture it has drawn and adds only the points revealed since; it starts again
// from a cleared picture only when the kept one no longer holds (see paintGL). Either way the
// pixels are those of a full redraw.
//
// User-interface thread only.

#include <QImage>
#include <QOpenGLWidget>
#include <QRect>
#include <cstdint>
#include <vector>

#include "common/TVector2.h"
#include "sim/PlaybackCursor.h"

class TSceneView : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit TSceneView(QWidget* parent = nullptr);
  ~TSceneView() override;

  // The path to draw from and the cursor to advance; neither is owned. Calling SetPath again
  // (also with the same pointer, the storage is reused by a new run) means the content changed.
  void SetPath(const std::vector<TVector2>* path);
  void SetCursor(TPlaybackCursor* cursor);
  // The main window's outer width and height in logical pixels (frame included); the view
  // maps them to device pixels: glViewport(0, 20, W, H - 20), ortho [-10,10]x[-10,10].
  void SetView(int W, int H);
  // One animation frame: advance the cursor, emit Completed() when it reports completion,
  // then show outline + revealed points (trace: 0..Last; else Last only).
  void Frame(bool traceOn);
  // Show the current picture again with this trace flag, without advancing the cursor
  // (used after a trace toggle while no replay runs; system repaints do the same by themselves).
  void ShowCurrent(bool traceOn);
  // A small opaque picture (a readout) shown at topLeft, in logical pixels from the widget's
  // top-left corner, in the strip above the table. It is no part of the trace: where it
  // stands nothing of the table is ever drawn, and it is erased and drawn again whenever it
  // changes, so a frame pays nothing for it otherwise. It is left out while the strip is too
  // low to hold it. A null image shows nothing. The image's device pixel ratio is honoured.
  void SetOverlay(const QImage& image, QPoint topLeft);
  // Whether the overlay was drawn by the last paint (false when it did not fit).
  bool OverlayShown() const { return FOverlayShown.isValid(); }

  // --- For tests and benchmarks ---------------------------------------------------------------
  // Kept: the kept picture described above. Immediate: every paint clears and redraws the
  // whole picture, one glVertex2d call per point; the plain way, kept as the baseline that the
  // kept picture is checked and measured against.
  enum class TDrawMode { Kept, Immediate };
  void SetDrawMode(TDrawMode mode);
  TDrawMode DrawMode() const { return FDrawMode; }
  // Paints that cleared the picture and drew it from scratch, since construction.
  std::int64_t FullRedrawCount() const { return FFullRedraws; }

 signals:
  void Completed();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The points a picture shows, First..Last inclusive, both within the path; none when
  // First > Last.
  struct TRun {
    std::int32_t First = 0;
    std::int32_t Last = -1;
    bool Trace = false;
    friend bool operator==(const TRun&, const TRun&) = default;
  };
  // Everything the kept picture depends on apart from the points: the framebuffer it lives
  // in, its size, the viewport and the path's content.
  struct TCanvas {
    unsigned Framebuffer = 0;
    int DeviceWidth = 0;
    int DeviceHeight = 0;
    int ViewX = 0, ViewY = 0, ViewWidth = 0, ViewHeight = 0;
    std::uint64_t PathGeneration = 0;
    friend bool operator==(const TCanvas&, const TCanvas&) = default;
  };

  std::int32_t LastIndex() const;
  TRun WantedRun() const;
  TCanvas CurrentCanvas() const;
  void ApplyView(const TCanvas& canvas) const;
  void DrawFull(const TRun& run);
  void DrawPoints(std::int32_t first, std::int32_t last) const;
  void DrawImmediate(const TRun& run);
  // Brings the kept picture up to run; returns whether it cleared the framebuffer.
  bool UpdateKeptPicture(const TCanvas& canvas, const TRun& run);
  // The overlay's place in framebuffer pixels (y from the bottom), or an empty rectangle
  // when there is no overlay or it would reach the table.
  QRect OverlayRect(const TCanvas& canvas) const;
  void DrawOverlay(const TCanvas& canvas, bool eraseOld);
  void ReleaseGL();

  const std::vector<TVector2>* FPath = nullptr;
  TPlaybackCursor* FCursor = nullptr;
  int FViewW = -1;  // -1 until SetView: the view then follows the widget's own size
  int FViewH = -1;
  bool FTraceOn = true;
  std::uint64_t FPathGeneration = 0;
  TDrawMode FDrawMode = TDrawMode::Kept;

  bool FGLReady = false;
  bool FKeptValid = false;
  TCanvas FKeptCanvas;
  TRun FKeptRun;
  std::int64_t FFullRedraws = 0;

  QImage FOverlay;  // RGBA, rows bottom-up as OpenGL reads them
  QPoint FOverlayPos;
  bool FOverlayDirty = false;
  QRect FOverlayShown;  // where the framebuffer holds it now
};
