/*
 * Listens to the application's native X11 events and turns those that may change the window's
 * frame into one queued FrameChanged. FPending is set while a signal is on its way, so further
 * events add none.
 */
#include "app/window/FrameWatcher.h"

#include <QCoreApplication>
#include <QWidget>

#include <xcb/xproto.h>

TFrameWatcher::TFrameWatcher(QWidget& window) : QObject(&window), FWindow(window) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TFrameWatcher::~TFrameWatcher() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TFrameWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  // internalWinId, unlike winId, does not create a native window just by being asked.
  if (eventType != "xcb_generic_event_t" || FWindow.internalWinId() == 0) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  xcb_window_t window = XCB_WINDOW_NONE;
  // The top bit only marks events sent by another client, such as a window manager.
  switch (event->response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY:  // _NET_FRAME_EXTENTS set or changed
      window = static_cast<const xcb_property_notify_event_t*>(message)->window;
      break;
    case XCB_REPARENT_NOTIFY:  // put into (or taken out of) a frame
      window = static_cast<const xcb_reparent_notify_event_t*>(message)->window;
      break;
    case XCB_CONFIGURE_NOTIFY:
      window = static_cast<const xcb_configure_notify_event_t*>(message)->window;
      break;
    default:
      return false;
  }
  if (window != FWindow.internalWinId() || FPending) return false;
  FPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the signal, so an event arriving while receivers run posts another.
        FPending = false;
        emit FrameChanged();
      },
      Qt::QueuedConnection);
  return false;
}
