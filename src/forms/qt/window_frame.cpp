#include "forms/qt/window_frame.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/deadline.h"

namespace {

// How long to wait for a window manager that says it answers frame requests. A
// manager that is slow answers later, and the window is corrected when it does.
constexpr std::chrono::milliseconds kRequestWait{400};

xcb_connection_t* ToolkitConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a property of window, of type type.
std::vector<uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                xcb_atom_t type, uint32_t count) {
  const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, count);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, cookie, nullptr), &std::free);
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<uint32_t>(values, values + length);
}

std::optional<FrameExtents> ReadExtents(xcb_connection_t* c, xcb_window_t window,
                                        xcb_atom_t extentsAtom) {
  const std::vector<uint32_t> v = Cardinals(c, window, extentsAtom, XCB_ATOM_CARDINAL, 4);
  if (v.size() != 4) return std::nullopt;
  // left, right, top, bottom
  return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                      static_cast<int>(v[3])};
}

xcb_screen_t* RootScreen(xcb_connection_t* c, xcb_window_t window) {
  const xcb_get_geometry_cookie_t cookie = xcb_get_geometry(c, window);
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, cookie, nullptr), &std::free);
  if (!geometry) return nullptr;
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem;
       xcb_screen_next(&it)) {
    if (it.data->root == geometry->root) return it.data;
  }
  return nullptr;
}

// Every PropertyNotify of _NET_FRAME_EXTENTS that the toolkit receives, handed to
// the watch of its window.
class FrameEventFilter : public QAbstractNativeEventFilter {
 public:
  // The filter, installed on the application object there is; made with the first
  // watch, and kept for the process (a filter is not to be destroyed after the
  // application object that it was installed on).
  static FrameEventFilter* Get(xcb_connection_t* c) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return nullptr;
    if (filter_ == nullptr) filter_ = new FrameEventFilter;
    if (filter_->app_ != app) {
      filter_->extentsAtom_ = Atom(c, "_NET_FRAME_EXTENTS");
      filter_->watches_.clear();
      app->installNativeEventFilter(filter_);
      filter_->app_ = app;
    }
    return filter_;
  }
  static FrameEventFilter* Existing() {
    return filter_ != nullptr && filter_->app_ != nullptr ? filter_ : nullptr;
  }

  void Add(unsigned long window, FrameExtentsWatch* watch) { watches_[window] = watch; }
  void Remove(unsigned long window, FrameExtentsWatch* watch) {
    const auto it = watches_.find(window);
    if (it != watches_.end() && it->second == watch) watches_.erase(it);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != QByteArrayLiteral("xcb_generic_event_t")) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->atom != extentsAtom_) return false;
    const auto it = watches_.find(property->window);
    if (it != watches_.end()) {
      // After the toolkit has seen the event too.
      QMetaObject::invokeMethod(it->second, &FrameExtentsWatch::Notify, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  static inline FrameEventFilter* filter_ = nullptr;
  QPointer<QCoreApplication> app_;
  xcb_atom_t extentsAtom_ = XCB_ATOM_NONE;
  std::map<unsigned long, FrameExtentsWatch*> watches_;
};

}  // namespace

bool FrameRequestOffered() {
  xcb_connection_t* c = ToolkitConnection();
  if (c == nullptr) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen == nullptr) return false;
  const xcb_atom_t requestAtom = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  for (uint32_t atom : Cardinals(c, screen->root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096)) {
    if (atom == requestAtom) return true;
  }
  return false;
}

std::optional<FrameExtents> RequestFrameExtents(const QWindow& qwindow) {
  if (ToolkitConnection() == nullptr) return std::nullopt;
  const auto window = static_cast<xcb_window_t>(qwindow.winId());
  // A connection of our own, so that its events are ours to wait for: the
  // toolkit's events are read by the toolkit.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> own(xcb_connect(nullptr, nullptr),
                                                                   &xcb_disconnect);
  xcb_connection_t* c = own.get();
  if (xcb_connection_has_error(c)) return std::nullopt;
  const xcb_screen_t* screen = RootScreen(c, window);
  if (screen == nullptr) return std::nullopt;
  const xcb_atom_t supportedAtom = Atom(c, "_NET_SUPPORTED");
  const xcb_atom_t requestAtom = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extentsAtom = Atom(c, "_NET_FRAME_EXTENTS");
  bool offered = false;
  for (uint32_t atom : Cardinals(c, screen->root, supportedAtom, XCB_ATOM_ATOM, 4096)) {
    offered = offered || atom == requestAtom;
  }
  if (!offered) return std::nullopt;

  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
  if (auto known = ReadExtents(c, window, extentsAtom)) return known;

  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = window;
  request.type = requestAtom;
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(c);

  const auto deadline = std::chrono::steady_clock::now() + kRequestWait;
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const bool answer =
          (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == extentsAtom &&
          reinterpret_cast<xcb_property_notify_event_t*>(event)->window == window;
      std::free(event);
      if (answer) return ReadExtents(c, window, extentsAtom);
    }
    if (xcb_connection_has_error(c)) return std::nullopt;
    const int left = MillisecondsUntil(deadline);
    if (left == 0 || poll(&fd, 1, left) <= 0) break;
  }
  return std::nullopt;
}

std::optional<FrameExtents> CurrentFrameExtents(const QWindow& window) {
  xcb_connection_t* c = ToolkitConnection();
  if (c == nullptr) return std::nullopt;
  static const xcb_atom_t extentsAtom = Atom(c, "_NET_FRAME_EXTENTS");
  return ReadExtents(c, static_cast<xcb_window_t>(window.winId()), extentsAtom);
}

FrameExtentsWatch::FrameExtentsWatch(QWindow& window, std::function<void(FrameExtents)> changed,
                                     QObject* parent)
    : QObject(parent), window_(&window), changed_(std::move(changed)) {
  xcb_connection_t* c = ToolkitConnection();
  if (c == nullptr) return;
  if (FrameEventFilter* filter = FrameEventFilter::Get(c)) {
    windowId_ = window.winId();
    filter->Add(windowId_, this);
  }
}

FrameExtentsWatch::~FrameExtentsWatch() {
  if (FrameEventFilter* filter = FrameEventFilter::Existing();
      filter != nullptr && windowId_ != 0) {
    filter->Remove(windowId_, this);
  }
}

void FrameExtentsWatch::Notify() {
  if (window_ == nullptr) return;
  if (const std::optional<FrameExtents> extents = CurrentFrameExtents(*window_)) {
    changed_(*extents);
  }
}
