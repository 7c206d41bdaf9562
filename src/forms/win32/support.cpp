#include "forms/win32/support.h"

#include <vector>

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

std::string Utf8ToAnsi(std::string_view text) {
  if (text.empty()) return {};
  const int wide =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return std::string(text);
  std::vector<wchar_t> buffer(static_cast<std::size_t>(wide));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer.data(), wide);
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_ACP, 0, buffer.data(), wide, ansi.data(), bytes, nullptr, nullptr);
  }
  return ansi;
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
