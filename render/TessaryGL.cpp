/*
 * Asks for a desktop OpenGL surface before the window makes its context, then judges the context
 * that came of it, since the platform may grant something else than was asked.
 */
#include "render/TessaryGL.h"

#include <QOpenGLContext>
#include <QOpenGLWindow>
#include <cstdio>

QSurfaceFormat GLPixelFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(8);
  format.setDepthBufferSize(16);
  format.setStencilBufferSize(0);
  format.setSamples(0);
  return format;
}

void SetupGLContext(QOpenGLWindow& scene) {
  scene.setFormat(GLPixelFormat());
}

bool GLContextUsable(const QOpenGLContext* context) {
  // The null test comes first, so a context that was never made can be asked about too.
  return context != nullptr && context->isValid() && !context->isOpenGLES();
}

void ReportGLContextFailure() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fputs(
      "caromel: no usable OpenGL context (desktop OpenGL, compatibility profile); "
      "the table stays black\n",
      stderr);
}
