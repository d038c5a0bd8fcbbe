#include "render/SceneView.h"

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include "render/TessaryGL.h"

namespace {

constexpr double ViewHalfExtent = 10.0;
constexpr int ViewportBottomMargin = 20;
constexpr int OutlineHalfSize = 8;  // the table's walls, in world units
constexpr GLfloat PointSize = 2.0f;

// The table's walls, 1 pixel wide. Four vertices: the plain calls cost nothing here.
void DrawOutline() {
  glBegin(GL_LINE_LOOP);
  glVertex2i(-OutlineHalfSize, -OutlineHalfSize);
  glVertex2i(OutlineHalfSize, -OutlineHalfSize);
  glVertex2i(OutlineHalfSize, OutlineHalfSize);
  glVertex2i(-OutlineHalfSize, OutlineHalfSize);
  glEnd();
}

int ToDevice(int logical, qreal ratio) {
  return static_cast<int>(std::lround(static_cast<double>(logical) * ratio));
}

}  // namespace

TSceneView::TSceneView(QWidget* parent) : QOpenGLWidget(parent) {
  SetupGLContext(*this);
  // The framebuffer must survive between paints: it is the kept picture.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
}

TSceneView::~TSceneView() {
  // The base class destroys the context after this object has ceased to be a TSceneView.
  if (QOpenGLContext* ctx = context()) disconnect(ctx, nullptr, this, nullptr);
}

void TSceneView::SetPath(const std::vector<TVector2>* path) {
  // No early return on an equal pointer: the storage is refilled by every run.
  FPath = path;
  ++FPathGeneration;
  update();
}

void TSceneView::SetCursor(TPlaybackCursor* cursor) {
  if (cursor == FCursor) return;
  FCursor = cursor;
  update();
}

void TSceneView::SetView(int W, int H) {
  if (W == FViewW && H == FViewH) return;
  FViewW = W;
  FViewH = H;
  update();
}

void TSceneView::Frame(bool traceOn) {
  FTraceOn = traceOn;
  if (FCursor != nullptr && FCursor->Advance(LastIndex(), traceOn).Completed) emit Completed();
  update();
}

void TSceneView::ShowCurrent(bool traceOn) {
  FTraceOn = traceOn;
  update();
}

void TSceneView::SetOverlay(const QImage& image, QPoint topLeft) {
  FOverlay = image.isNull() ? QImage()
                            : image.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true);
  FOverlayPos = topLeft;
  FOverlayDirty = true;
  update();
}

void TSceneView::SetDrawMode(TDrawMode mode) {
  if (mode == FDrawMode) return;
  FDrawMode = mode;
  FKeptValid = false;
  update();
}

void TSceneView::initializeGL() {
  FKeptValid = false;
  FGLReady = GLContextUsable(context());
  if (!FGLReady) {
    ReportGLContextFailure();
    return;
  }
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TSceneView::ReleaseGL,
          Qt::UniqueConnection);
  glPointSize(PointSize);
}

void TSceneView::resizeGL(int, int) {
  // The widget has just made a new framebuffer of the new size: nothing is kept.
  FKeptValid = false;
}

void TSceneView::paintEvent(QPaintEvent* event) {
  QOpenGLWidget::paintEvent(event);
  if (!FGLReady) ReportGLContextFailure();
}

void TSceneView::ReleaseGL() {
  // The points are drawn from the path's own memory, so there is no GL object to delete; the
  // picture goes with the context's framebuffer.
  FKeptValid = false;
  FGLReady = false;
}

std::int32_t TSceneView::LastIndex() const {
  return FPath == nullptr ? -1 : static_cast<std::int32_t>(FPath->size()) - 1;
}

TSceneView::TRun TSceneView::WantedRun() const {
  TRun run;
  run.Trace = FTraceOn;
  if (FCursor == nullptr) return run;
  const TAdvanceResult current = FCursor->Current(FTraceOn);
  run.First = std::max(current.First, 0);
  run.Last = std::min(current.Last, LastIndex());
  if (run.First > run.Last) {
    run.First = 0;
    run.Last = -1;
  }
  return run;
}

TSceneView::TCanvas TSceneView::CurrentCanvas() const {
  const qreal ratio = devicePixelRatioF();
  const int outerW = FViewW >= 0 ? FViewW : width();
  const int outerH = FViewH >= 0 ? FViewH : height();
  TCanvas canvas;
  canvas.Framebuffer = defaultFramebufferObject();
  canvas.DeviceWidth = ToDevice(width(), ratio);
  canvas.DeviceHeight = ToDevice(height(), ratio);
  canvas.ViewX = 0;
  canvas.ViewY = ToDevice(ViewportBottomMargin, ratio);
  canvas.ViewWidth = std::max(0, ToDevice(outerW, ratio));
  canvas.ViewHeight = std::max(0, ToDevice(outerH, ratio) - canvas.ViewY);
  canvas.PathGeneration = FPathGeneration;
  return canvas;
}

void TSceneView::ApplyView(const TCanvas& canvas) const {
  glViewport(canvas.ViewX, canvas.ViewY, canvas.ViewWidth, canvas.ViewHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-ViewHalfExtent, ViewHalfExtent, -ViewHalfExtent, ViewHalfExtent, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
}

void TSceneView::paintGL() {
  if (!FGLReady) {
    // Whatever the context is, clearing is there and leaves the scene black, not undefined.
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  // The widget has bound its framebuffer and set a viewport of its own: put ours back.
  const TCanvas canvas = CurrentCanvas();
  ApplyView(canvas);
  const TRun run = WantedRun();
  bool cleared = true;
  if (FDrawMode == TDrawMode::Immediate) {
    DrawImmediate(run);
  } else {
    cleared = UpdateKeptPicture(canvas, run);
  }
  if (cleared || FOverlayDirty) DrawOverlay(canvas, !cleared);
}

bool TSceneView::UpdateKeptPicture(const TCanvas& canvas, const TRun& run) {
  if (FKeptValid && canvas == FKeptCanvas) {
    // A repaint the system asked for: the framebuffer already holds this picture.
    if (run == FKeptRun) return false;
    // The trace grew: only the new points go on top; the outline is already there.
    if (run.Trace && FKeptRun.Trace && run.Last > FKeptRun.Last) {
      DrawPoints(FKeptRun.Last + 1, run.Last);
      FKeptRun = run;
      return false;
    }
  }
  DrawFull(run);
  FKeptCanvas = canvas;
  FKeptRun = run;
  FKeptValid = true;
  return true;
}

QRect TSceneView::OverlayRect(const TCanvas& canvas) const {
  if (FOverlay.isNull()) return {};
  const qreal ratio = devicePixelRatioF();
  const int left = ToDevice(FOverlayPos.x(), ratio);
  const int top = ToDevice(FOverlayPos.y(), ratio);
  const QRect fromTop(left, top, FOverlay.width(), FOverlay.height());
  // The table's top wall, in framebuffer rows from the top; points and outline reach at most
  // a pixel above it.
  const double wallFromBottom =
      canvas.ViewY + canvas.ViewHeight * (OutlineHalfSize + ViewHalfExtent) / (2 * ViewHalfExtent);
  const int wallFromTop = canvas.DeviceHeight - static_cast<int>(std::ceil(wallFromBottom));
  if (fromTop.bottom() >= wallFromTop - 2 || fromTop.left() < 0 ||
      fromTop.right() >= canvas.DeviceWidth) {
    return {};
  }
  return {fromTop.left(), canvas.DeviceHeight - 1 - fromTop.bottom(), fromTop.width(),
          fromTop.height()};
}

void TSceneView::DrawOverlay(const TCanvas& canvas, bool eraseOld) {
  FOverlayDirty = false;
  if (eraseOld && FOverlayShown.isValid()) {
    // Only black was ever under it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(FOverlayShown.x(), FOverlayShown.y(), FOverlayShown.width(), FOverlayShown.height());
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  FOverlayShown = OverlayRect(canvas);
  if (!FOverlayShown.isValid()) return;
  // Pixel coordinates for the raster position, then the scene's view back.
  glViewport(0, 0, canvas.DeviceWidth, canvas.DeviceHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, canvas.DeviceWidth, 0, canvas.DeviceHeight, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glRasterPos2i(FOverlayShown.x(), FOverlayShown.y());
  glDrawPixels(FOverlay.width(), FOverlay.height(), GL_RGBA, GL_UNSIGNED_BYTE,
               FOverlay.constBits());
  ApplyView(canvas);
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
  glVertexPointer(2, GL_DOUBLE, sizeof(TVector2), FPath->data());
  glDrawArrays(GL_POINTS, first, last - first + 1);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void TSceneView::DrawImmediate(const TRun& run) {
  glClear(GL_COLOR_BUFFER_BIT);
  DrawOutline();
  glBegin(GL_POINTS);
  for (std::int32_t i = run.First; i <= run.Last; ++i) {
    const TVector2& p = (*FPath)[static_cast<std::size_t>(i)];
    glVertex2d(p.X, p.Y);
  }
  glEnd();
  FKeptValid = false;
  ++FFullRedraws;
}
