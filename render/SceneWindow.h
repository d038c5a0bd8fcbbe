#pragma once

// One native OpenGL window that shows the scenes of one table or of several side by side
// (TSceneView, each at its own place, painted through TPart): one context and one swap a
// frame, however many tables.
// The main window embeds it above its command panel, so that a repaint of a button never
// recomposes the scenes and a frame never recomposes the widgets. Where no scene lies, the
// window shows the paper of its first scene's theme. User-interface thread only.

#include <QOpenGLWindow>
#include <QRect>
#include <vector>

class TSceneWindow : public QOpenGLWindow {
  Q_OBJECT
 public:
  // What the window shows at a place and how it paints it there.
  class TPart {
   public:
    // Where the part lies in the window, in its logical pixels.
    virtual QRect Place() const = 0;
    // Off: the window leaves the part out, and shows the paper there.
    virtual bool Visible() const = 0;
    // The part's theme: the paper where it cannot paint is white when light.
    virtual bool Light() const = 0;
    // Paints the part with OpenGL current on the window, windowHeight device pixels high,
    // whose context is usable when glUsable; whether it covered its place.
    virtual bool PaintIn(int windowHeight, bool glUsable) = 0;
    // Brings the part's picture up to date without painting (the window is not exposed).
    virtual void UpdatePicture() = 0;
    // A paint failed for want of memory.
    virtual void PaintFailed() noexcept = 0;
    // Lets go of what the part holds in the window's context, current or not; or only forgets
    // it, when the context has gone.
    virtual void ReleaseGL(bool contextAlive) = 0;

   protected:
    ~TPart() = default;
  };

  explicit TSceneWindow(QWindow* parent = nullptr);
  ~TSceneWindow() override;

  // Brings every scene's picture up to date and paints now instead of at the next update
  // request (tests, benchmarks); only the pictures when the window is not exposed.
  void RenderNow();
  // The parts shown, painted in this order; each attaches itself while it lasts.
  void Attach(TPart& part);
  void Detach(TPart& part);

 protected:
  // Every event, the paint's included, goes through here: nothing thrown reaches Qt.
  bool event(QEvent* event) override;
  void initializeGL() override;
  void paintGL() override;

 private:
  // Whether the shown scenes' places cover the whole window.
  bool PlacesCoverWindow() const;
  // Fills the device rectangle (window coordinates, counted up from the bottom row) with the
  // paper of the theme; the whole window for a null one.
  void ClearToPaper(bool light, QRect device = {});

  std::vector<TPart*> FScenes;
  bool FGLUsable = false;
};
