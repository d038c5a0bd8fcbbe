#pragma once

// Watches the window manager's frame around a top-level window: its extents arrive after the
// window is shown (a property set on the window, or the window put into a frame) and may change
// later. Qt reads the frame anew only once it has handled such an event itself, so FrameChanged
// comes through the event loop after it, once for a burst of events. X11 only; elsewhere it
// stays silent. User-interface thread only.

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

class TFrameWatcher : public QObject, private QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Watches window's frame; installed on the application for as long as this object lives.
  explicit TFrameWatcher(QWidget& window);
  ~TFrameWatcher() override;

 signals:
  void FrameChanged();

 private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  QWidget& FWindow;
  bool FPending = false;
};
