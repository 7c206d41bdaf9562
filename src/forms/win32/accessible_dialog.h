#pragma once

#include <windows.h>

// The message box as screen readers see it: the system's own accessible object for
// a window's client area, with the role of a dialog, so that a reader reads the box
// as it reads the system's message box (caption, text, button) when it opens. The
// box is a window of the program's own class, which the system would report as a
// plain client area.

// Answers WM_GETOBJECT (wParam, lParam as received) for the client area of the box
// window; 0 for any other object, or when the object cannot be made: the window
// procedure then passes the message on.
LRESULT AnswerDialogObject(HWND box, WPARAM wParam, LPARAM lParam);

// While alive, the thread can hand accessible objects to other programs (it is in a
// single-threaded COM apartment, unless it was in one already).
class AccessibleObjectsScope {
 public:
  AccessibleObjectsScope();
  ~AccessibleObjectsScope();
  AccessibleObjectsScope(const AccessibleObjectsScope&) = delete;
  AccessibleObjectsScope& operator=(const AccessibleObjectsScope&) = delete;

 private:
  bool initialised_ = false;
};
