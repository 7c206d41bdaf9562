#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "forms/geometry.h"

class QWindow;

// The frame that a window manager puts round a top-level window, as the X11 window
// managers publish it (_NET_FRAME_EXTENTS). Other window systems give none: there
// every call answers "unknown" and nothing is watched.

// Whether the window manager offers to tell a window's frame before the window is
// mapped (_NET_REQUEST_FRAME_EXTENTS in _NET_SUPPORTED).
bool FrameRequestOffered();

// Asks the window manager which frame it will put round window, before the window is
// mapped, where the manager offers that (_NET_REQUEST_FRAME_EXTENTS in
// _NET_SUPPORTED), and waits a moment for the answer. The window must exist natively
// and carry its type and hints. Unknown where the manager does not answer.
std::optional<FrameExtents> RequestFrameExtents(const QWindow& window);

// The frame that the window manager has set on window, if it has set one.
std::optional<FrameExtents> CurrentFrameExtents(const QWindow& window);

// Calls changed, on the event loop, each time the window manager sets the frame of
// window (its frame arriving after the window is mapped, or changing), for as long as
// the watch and the window live.
class FrameExtentsWatch : public QObject {
 public:
  FrameExtentsWatch(QWindow& window, std::function<void(FrameExtents)> changed,
                    QObject* parent = nullptr);
  ~FrameExtentsWatch() override;

  void Notify();  // called by the event filter

 private:
  QPointer<QWindow> window_;
  unsigned long windowId_ = 0;
  std::function<void(FrameExtents)> changed_;
};
