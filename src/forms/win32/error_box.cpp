#include <windows.h>

#include "forms/backend.h"
#include "forms/win32/support.h"
#include "forms/win32/taskbar_window.h"

void ShowStopBox(const std::string& caption, const std::string& text) {
  // The box's owner, the taskbar window, is left to the box: MessageBoxA disables it
  // while the box is open and enables it again before the box goes away, so that the
  // system hands the activation back to this program. Had the owner still been
  // disabled then, the system would activate another program's window, and this
  // program, no longer in the foreground, could not take the activation back.
  const HWND owner = TaskbarWindow();
  ModalScope scope(owner);
  // On a system with several monitors the box shows on the active window's: the
  // taskbar window that owns it moves there for the time of the box.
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
