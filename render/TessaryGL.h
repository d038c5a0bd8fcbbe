#pragma once

// The OpenGL context the scene presents its picture with. The scene uses fixed-function OpenGL
// (a texture drawn as one quad with glBegin/glVertex, the matrix stack, where no framebuffer
// blit copies it), so the context must be desktop OpenGL with the compatibility profile. All of it runs on the user-interface thread.

#include <QSurfaceFormat>

class QOpenGLContext;
class QOpenGLWindow;

// The drawing surface the scene asks for: RGBA with 8 bits per colour channel (24 colour
// bits), an 8-bit alpha channel where the platform has one, double buffered, a 16-bit depth
// buffer (never tested against), no stencil, no multisampling, desktop OpenGL in the
// compatibility profile. A request: the platform picks the closest format it supports.
QSurfaceFormat GLPixelFormat();

// Gives the scene window GLPixelFormat(). Call before the window is first shown; the window
// makes its context when it first paints and keeps it current while it paints.
void SetupGLContext(QOpenGLWindow& scene);

// Whether a context can run the scene's drawing: it exists, was created and is desktop
// OpenGL (an OpenGL ES context has no fixed-function pipeline).
bool GLContextUsable(const QOpenGLContext* context);

// Tells the user once per process, on stderr, that the scene stays black for want of a usable
// OpenGL context. Later calls do nothing.
void ReportGLContextFailure();
