#include "forms/win32/support.h"

#include <iterator>

#include "core/exception.h"

void RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background, HICON icon) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = icon;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  if (RegisterClassExA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw Exception("Window class " + std::string(name) + " could not be registered");
  }
}

namespace {

struct DisableContext {
  HWND leftEnabled;
  HWND* windows;
  int* count;
  int room;
};

BOOL CALLBACK DisableOne(HWND window, LPARAM context) {
  auto* c = reinterpret_cast<DisableContext*>(context);
  if (window != c->leftEnabled && IsWindowVisible(window) && IsWindowEnabled(window) &&
      *c->count < c->room) {
    EnableWindow(window, FALSE);
    c->windows[(*c->count)++] = window;
  }
  return TRUE;
}

}  // namespace

ModalScope::ModalScope(HWND leftEnabled)
    : previousActive_(GetActiveWindow()), previousFocus_(GetFocus()) {
  ReleaseCapture();
  DisableContext context{leftEnabled, disabled_, &disabledCount_,
                         static_cast<int>(std::size(disabled_))};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&context));
}

void ModalScope::EnableAgain() {
  for (int i = 0; i < disabledCount_; ++i) {
    if (IsWindow(disabled_[i])) EnableWindow(disabled_[i], TRUE);
  }
  disabledCount_ = 0;
}

ModalScope::~ModalScope() {
  EnableAgain();
  if (restoreActivation && previousActive_ != nullptr && IsWindow(previousActive_) &&
      IsWindowVisible(previousActive_)) {
    SetActiveWindow(previousActive_);
    if (previousFocus_ != nullptr && IsWindow(previousFocus_) &&
        GetAncestor(previousFocus_, GA_ROOT) == previousActive_) {
      SetFocus(previousFocus_);
    }
  }
}

RECT BoxMonitorRect() {
  RECT primary{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const HWND active = GetActiveWindow();
  if (active == nullptr) return primary;
  const HMONITOR monitor = MonitorFromWindow(active, MONITOR_DEFAULTTONULL);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoA(monitor, &info)) return primary;
  return info.rcMonitor;
}
