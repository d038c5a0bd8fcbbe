#include "render/SceneView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <new>

#include <GL/gl.h>

#include "common/TableGeometry.h"
#include "render/TessaryGL.h"

namespace {

using TableGeometry::HalfSize;
using TableGeometry::ViewHalfExtent;

constexpr float PointSize = 2.0f;  // logical pixels
constexpr float LineWidth = 1.0f;

// The table's walls. Four vertices: the plain calls cost nothing here.
void DrawOutline() {
  glBegin(GL_LINE_LOOP);
  glVertex2d(-HalfSize, -HalfSize);
  glVertex2d(HalfSize, -HalfSize);
  glVertex2d(HalfSize, HalfSize);
  glVertex2d(-HalfSize, HalfSize);
  glEnd();
}

}  // namespace

TSceneView::TSceneView(QWindow* parent) : QOpenGLWindow(QOpenGLWindow::PartialUpdateBlit, parent) {
  SetupGLContext(*this);
}

TSceneView::~TSceneView() {
  // The base class destroys the context after this object has ceased to be a TSceneView.
  if (QOpenGLContext* ctx = context()) disconnect(ctx, nullptr, this, nullptr);
}

void TSceneView::SetPath(const TVector2* points, std::int32_t count) {
  // No early return on equal arguments: the storage is refilled by every run.
  FPoints = points;
  FCount = points == nullptr ? 0 : std::max(count, 0);
  ++FPathGeneration;
  update();
}

void TSceneView::SetShown(std::int32_t first, std::int32_t last) {
  if (first == FFirst && last == FLast) return;
  FFirst = first;
  FLast = last;
  update();
}

void TSceneView::SetView(int W, int H, int bottomOffset) {
  if (W == FViewW && H == FViewH && bottomOffset == FBottomOffset) return;
  FViewW = W;
  FViewH = H;
  FBottomOffset = bottomOffset;
  update();
}

void TSceneView::SetDensity(bool on) {
  if (on == FDensity) return;
  FDensity = on;
  FDensityFailed = false;
  update();
}

void TSceneView::ReserveDensity() {
  if (FDensityAllocationFails) throw std::bad_alloc();
  FDensityPicture.Reset(DensityGeometry(CurrentCanvas()));
  FDensityCounted = false;
}

void TSceneView::RenderNow() {
  if (!isExposed()) return;
  update();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(this, &request);
}

void TSceneView::SetDrawMode(TDrawMode mode) {
  if (mode == FDrawMode) return;
  FDrawMode = mode;
  FKeptValid = false;
  update();
}

void TSceneView::initializeGL() {
  FKeptValid = false;
  FDensityShown = false;
  FGLReady = GLContextUsable(context());
  if (!FGLReady) {
    ReportGLContextFailure();
    return;
  }
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TSceneView::ReleaseGL,
          Qt::UniqueConnection);
}

void TSceneView::resizeGL(int, int) {
  // The window has just made a new framebuffer of the new size: nothing is kept.
  FKeptValid = false;
  FDensityShown = false;
}

void TSceneView::ReleaseGL() {
  // The points are drawn from the path's own memory, so there is no GL object to delete; the
  // picture goes with the context's framebuffer.
  FKeptValid = false;
  FDensityShown = false;
  FGLReady = false;
}

TSceneView::TRun TSceneView::WantedRun() const {
  TRun run;
  run.First = std::max(FFirst, 0);
  run.Last = std::min(FLast, FCount - 1);
  if (run.First > run.Last) return {};
  return run;
}

TSceneView::TCanvas TSceneView::CurrentCanvas() const {
  const qreal ratio = devicePixelRatio();
  const int outerW = FViewW >= 0 ? FViewW : width();
  const int outerH = FViewH >= 0 ? FViewH : height();
  TCanvas canvas;
  canvas.Framebuffer = defaultFramebufferObject();
  canvas.DeviceWidth = TableGeometry::ToDevice(width(), ratio);
  canvas.DeviceHeight = TableGeometry::ToDevice(height(), ratio);
  const TableGeometry::TViewport view =
      TableGeometry::ViewportOf(outerW, outerH, FBottomOffset, ratio);
  canvas.ViewX = view.X;
  canvas.ViewY = view.Y;
  canvas.ViewWidth = view.Width;
  canvas.ViewHeight = view.Height;
  canvas.PointSize = PointSize * static_cast<float>(ratio);
  canvas.LineWidth = LineWidth * static_cast<float>(ratio);
  canvas.PathGeneration = FPathGeneration;
  return canvas;
}

void TSceneView::ApplyCanvas(const TCanvas& canvas) {
  glViewport(canvas.ViewX, canvas.ViewY, canvas.ViewWidth, canvas.ViewHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-ViewHalfExtent, ViewHalfExtent, -ViewHalfExtent, ViewHalfExtent, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPointSize(canvas.PointSize);
  glLineWidth(canvas.LineWidth);
}

void TSceneView::paintGL() {
  if (!FGLReady) {
    // Whatever the context is, clearing is there and leaves the scene black, not undefined.
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  // Qt may have set a viewport of its own before painting: put ours back.
  const TCanvas canvas = CurrentCanvas();
  ApplyCanvas(canvas);
  const TRun run = WantedRun();
  if (FDensity) {
    if (FDensityFailed) {
      DensityFailed(canvas);
      return;
    }
    try {
      UpdateDensityView(canvas, run);
    } catch (const std::bad_alloc&) {
      FDensityFailed = true;
      DensityFailed(canvas);
      emit DensityOutOfMemory();
    }
    return;
  }
  FDensityShown = false;
  if (FDrawMode == TDrawMode::Immediate) {
    DrawImmediate(run);
  } else {
    UpdateKeptPicture(canvas, run);
  }
}

void TSceneView::UpdateKeptPicture(const TCanvas& canvas, const TRun& run) {
  if (FKeptValid && canvas == FKeptCanvas) {
    // A repaint the system asked for: the framebuffer already holds this picture.
    if (run == FKeptRun) return;
    // The trace grew: only the new points go on top; the outline is already there.
    if (run.First == FKeptRun.First && run.Last > FKeptRun.Last) {
      DrawPoints(FKeptRun.Last + 1, run.Last);
      FKeptRun = run;
      return;
    }
  }
  DrawFull(run);
  FKeptCanvas = canvas;
  FKeptRun = run;
  FKeptValid = true;
}

void TSceneView::DrawFull(const TRun& run) {
  glClear(GL_COLOR_BUFFER_BIT);
  DrawOutline();
  DrawPoints(run.First, run.Last);
  ++FFullRedraws;
}

void TSceneView::DrawPoints(std::int32_t first, std::int32_t last) const {
  if (first > last) return;
  // Straight from the path's memory: TVector2 is a tightly packed pair of doubles, and only
  // the range drawn is read.
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_DOUBLE, sizeof(TVector2), FPoints);
  glDrawArrays(GL_POINTS, first, last - first + 1);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void TSceneView::DrawImmediate(const TRun& run) {
  glClear(GL_COLOR_BUFFER_BIT);
  DrawOutline();
  glBegin(GL_POINTS);
  for (std::int32_t i = run.First; i <= run.Last; ++i) glVertex2d(FPoints[i].X, FPoints[i].Y);
  glEnd();
  FKeptValid = false;
  ++FFullRedraws;
}

void TSceneView::UpdateDensityView(const TCanvas& canvas, const TRun& run) {
  CountDensity(canvas, run);
  // The whole picture unless the framebuffer already shows it apart from the changed rows.
  const bool shown = FDensityShown && canvas == FDensityCanvas;
  const TDensityPicture::TRows rows =
      shown ? FDensityPicture.ChangedRows() : TDensityPicture::TRows{0, canvas.DeviceHeight - 1};
  // The trace picture is gone from the framebuffer from here on.
  FKeptValid = false;
  FDensityShown = true;
  FDensityCanvas = canvas;
  FDensityPicture.MarkDrawn();
  if (rows.First > rows.Last) return;
  DrawDensityRows(canvas, rows);
  // Rows drawn over the outline take it away where they cross it: all of it goes on again.
  ApplyCanvas(canvas);
  DrawOutline();
}

TDensityPicture::TGeometry TSceneView::DensityGeometry(const TCanvas& canvas) {
  return {canvas.DeviceWidth,
          canvas.DeviceHeight,
          {canvas.ViewX, canvas.ViewY, canvas.ViewWidth, canvas.ViewHeight}};
}

void TSceneView::DensityFailed(const TCanvas& canvas) {
  FDensityPicture = TDensityPicture();
  FDensityCounted = false;
  FDensityShown = false;
  FKeptValid = false;
  glClear(GL_COLOR_BUFFER_BIT);
  ApplyCanvas(canvas);
  DrawOutline();
}

void TSceneView::CountDensity(const TCanvas& canvas, const TRun& run) {
  const TDensityPicture::TGeometry geometry = DensityGeometry(canvas);
  const bool grows = FDensityCounted && geometry == FDensityPicture.Geometry() &&
                     FDensityGeneration == FPathGeneration && run.First == FDensityRun.First &&
                     run.Last >= FDensityRun.Last;
  if (grows) {
    FDensityPicture.Add(FPoints, FDensityRun.Last + 1, run.Last);
  } else {
    if (FDensityAllocationFails) throw std::bad_alloc();
    FDensityCounted = false;
    FDensityPicture.Reset(geometry);
    FDensityPicture.Add(FPoints, run.First, run.Last);
    FDensityCounted = true;
    FDensityGeneration = FPathGeneration;
    ++FFullRedraws;
  }
  FDensityRun = run;
}

void TSceneView::DrawDensityRows(const TCanvas& canvas, TDensityPicture::TRows rows) const {
  // Whole device pixels of the window: a viewport over all of it and one world unit per pixel
  // put the raster position on the first row's left edge.
  glViewport(0, 0, canvas.DeviceWidth, canvas.DeviceHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, canvas.DeviceWidth, 0, canvas.DeviceHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glRasterPos2i(0, rows.First);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // QRgb is 0xAARRGGBB in a 32-bit word, which is what BGRA with the reversed 8-8-8-8 packing
  // reads on any byte order.
  const QRgb* first = FDensityPicture.Colours().data() +
                      static_cast<std::ptrdiff_t>(rows.First) * canvas.DeviceWidth;
  glDrawPixels(canvas.DeviceWidth, rows.Last - rows.First + 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               first);
}
