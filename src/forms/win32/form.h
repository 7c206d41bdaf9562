#pragma once

// The Win32 backend's window and button peers. Windows only.

#include <windows.h>

#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/win32/taskbar_window.h"

struct TButton::Peer {
  HWND hwnd = nullptr;       // made when a window adopts the button
  std::string shownCaption;  // ANSI, every "&" doubled
  Rect bounds;
  HWND Create(HWND parent, HFONT font);
};

// hwnd, and focused: the control that has or last had the focus.
struct TForm::Peer : ProgramWindow {
  TForm* owner = nullptr;
  HFONT font = nullptr;
  int colour = COLOR_BTNFACE;  // system colour of the background
  int textColour = COLOR_WINDOWTEXT;
  Size storedOuterSize;
  Size extent;   // the area the controls occupy
  Point scroll;  // how far the client area is scrolled
  std::vector<TButton*> tabOrder;

  void UpdateScrollBars();
  void ScrollTo(int x, int y);
  void MoveFocus(HWND from, bool forward);
  TButton* ButtonOf(HWND control) const;
};

// The window a message is for, when it is one of the program's forms.
TForm::Peer* FormPeerOf(HWND window);

// Handles the keys that the main window's buttons react to (Tab, Shift+Tab, the
// arrows, Enter); true when the message was one of them.
bool HandleFormKey(const MSG& message);
