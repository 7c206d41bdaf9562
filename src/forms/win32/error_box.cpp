#include <windows.h>

#include "forms/backend.h"
#include "forms/win32/support.h"
#include "forms/win32/taskbar_window.h"

void ShowStopBox(const std::string& caption, const std::string& text) {
  ModalScope scope;
  // On a system with several monitors the box shows on the active window's: the
  // taskbar window that owns it moves there for the time of the box.
  const HWND owner = TaskbarWindow();
  RECT before{};
  bool moved = false;
  if (owner != nullptr && GetWindowRect(owner, &before)) {
    const RECT monitor = BoxMonitorRect();
    const HMONITOR ownerMonitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(ownerMonitor, &info) && !EqualRect(&info.rcMonitor, &monitor)) {
      SetWindowPos(owner, nullptr, (monitor.left + monitor.right) / 2,
                   (monitor.top + monitor.bottom) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      moved = true;
    }
  }
  MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
  if (moved) {
    SetWindowPos(owner, nullptr, before.left, before.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CancelMouseCapture() { ReleaseCapture(); }
