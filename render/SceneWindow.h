#pragma once

// One native OpenGL window that shows the scenes of one table or of several side by side
// (TSceneView, each at its own place): one context and one swap a frame, however many tables.
// The main window embeds it above its command panel, so that a repaint of a button never
// recomposes the scenes and a frame never recomposes the widgets. Where no scene lies, the
// window shows the paper of its first scene's theme. User-interface thread only.

#include <QOpenGLWindow>
#include <vector>

class TSceneView;

class TSceneWindow : public QOpenGLWindow {
  Q_OBJECT
 public:
  explicit TSceneWindow(QWindow* parent = nullptr);
  ~TSceneWindow() override;

  // Brings every scene's picture up to date and paints now instead of at the next update
  // request (tests, benchmarks); only the pictures when the window is not exposed.
  void RenderNow();
  // The scenes the window shows, in the order they are painted.
  const std::vector<TSceneView*>& Scenes() const { return FScenes; }

 protected:
  // Every event, the paint's included, goes through here: nothing thrown reaches Qt.
  bool event(QEvent* event) override;
  void initializeGL() override;
  void paintGL() override;

 private:
  friend class TSceneView;
  void Attach(TSceneView& scene);
  void Detach(TSceneView& scene);
  // Whether the shown scenes' places cover the whole window.
  bool PlacesCoverWindow() const;
  // Fills the device rectangle (window coordinates, counted up from the bottom row) with the
  // paper of the theme; the whole window for a null one.
  void ClearToPaper(bool light, QRect device = {});

  std::vector<TSceneView*> FScenes;
  bool FGLUsable = false;
};
