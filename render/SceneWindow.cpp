#include "render/SceneWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QRegion>
#include <algorithm>

#include <GL/gl.h>

#include "common/TableGeometry.h"
#include "render/TessaryGL.h"

TSceneWindow::TSceneWindow(QWindow* parent)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate, parent) {
  SetupGLContext(*this);
}

TSceneWindow::~TSceneWindow() {
  // The base class destroys the context after this object has ceased to be a TSceneWindow:
  // the scenes let go of their textures while this one can still make it current.
  if (QOpenGLContext* ctx = context()) disconnect(ctx, nullptr, this, nullptr);
  for (TPart* part : std::vector<TPart*>(FScenes)) part->ReleaseGL(true);
}

void TSceneWindow::Attach(TPart& part) {
  FScenes.push_back(&part);
  update();
}

void TSceneWindow::Detach(TPart& part) {
  FScenes.erase(std::remove(FScenes.begin(), FScenes.end(), &part), FScenes.end());
  update();
}

void TSceneWindow::RenderNow() {
  if (!isExposed()) {
    for (TPart* part : FScenes) part->UpdatePicture();
    return;
  }
  // The paint brings the pictures up to date.
  update();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(this, &request);
}

bool TSceneWindow::event(QEvent* event) {
  // Qt cannot unwind: an exception from its own part of a paint, an expose or a resize ends
  // here as one that failed in ours would.
  try {
    return QOpenGLWindow::event(event);
  } catch (...) {
    for (TPart* part : FScenes) part->PaintFailed();
    return true;
  }
}

void TSceneWindow::initializeGL() {
  // A new context holds none of the scenes' textures: each makes its own at its next paint.
  for (TPart* part : FScenes) part->ReleaseGL(false);
  FGLUsable = GLContextUsable(context());
  if (!FGLUsable) {
    ReportGLContextFailure();
    return;
  }
  // Direct: the context must still be there to be made current.
  QOpenGLContext* ctx = context();
  try {
    connect(
        ctx, &QOpenGLContext::aboutToBeDestroyed, this,
        [this] {
          for (TPart* part : FScenes) part->ReleaseGL(true);
        },
        Qt::DirectConnection);
  } catch (...) {
    // Without their clean-up the textures are never made: the scenes stay black.
    FGLUsable = false;
    for (TPart* part : FScenes) part->PaintFailed();
  }
}

bool TSceneWindow::PlacesCoverWindow() const {
  QRegion covered;
  for (const TPart* part : FScenes) {
    if (part->Visible()) covered += part->Place();
  }
  return (QRegion(QRect(QPoint(0, 0), size())) - covered).isEmpty();
}

void TSceneWindow::ClearToPaper(bool light, QRect device) {
  const GLfloat paper = light ? 1 : 0;
  glClearColor(paper, paper, paper, 1);
  if (!device.isNull()) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(device.x(), device.y(), device.width(), device.height());
  }
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void TSceneWindow::paintGL() {
  const int width = TableGeometry::ToDevice(this->width(), devicePixelRatio());
  const int height = TableGeometry::ToDevice(this->height(), devicePixelRatio());
  // Qt may have set a viewport of its own before painting: the whole window, before anything.
  glViewport(0, 0, width, height);
  // A frame the scenes cover whole is not cleared first: that would be one more pass over
  // every pixel of the window, a frame's main cost on a software renderer.
  if (!PlacesCoverWindow()) {
    ClearToPaper(!FScenes.empty() && FScenes.front()->Light());
  }
  for (TPart* part : FScenes) {
    if (!part->Visible()) continue;
    if (!part->PaintIn(height, FGLUsable)) {
      // The table's colour without a usable context, without a picture or without the memory
      // for this frame.
      const QRect place = part->Place();
      const double ratio = devicePixelRatio();
      const int top = TableGeometry::ToDevice(place.y(), ratio);
      const int rows = TableGeometry::ToDevice(place.height(), ratio);
      if (place.isEmpty()) continue;
      ClearToPaper(part->Light(),
                   QRect(TableGeometry::ToDevice(place.x(), ratio), height - top - rows,
                         TableGeometry::ToDevice(place.width(), ratio), rows));
    }
  }
}
