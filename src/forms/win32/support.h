#pragma once

// What the Win32 backend's files share. Windows only.

#include <windows.h>

#include <string>
#include <string_view>

// Registers a window class of this program once (later calls do nothing); throws
// Exception when the system refuses it.
void RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background = nullptr,
                         HICON icon = nullptr);

// While alive, the program's other visible windows are disabled (a modal box is
// open); the window that was active and its focus are remembered. When it ends,
// the windows are enabled again and, if restoreActivation is still true, the
// window that was active before becomes active again with its focus. leftEnabled,
// if given, is not disabled: the owner of a system box, which the box disables and
// enables itself.
class ModalScope {
 public:
  explicit ModalScope(HWND leftEnabled = nullptr);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // Enables the windows again (before the box is destroyed, so that the system
  // does not hand the activation to another program).
  void EnableAgain();

  bool restoreActivation = true;

 private:
  HWND previousActive_ = nullptr;
  HWND previousFocus_ = nullptr;
  HWND disabled_[64] = {};
  int disabledCount_ = 0;
};

// The rectangle of the monitor that holds the program's active window, or of
// the primary screen when there is none.
RECT BoxMonitorRect();
