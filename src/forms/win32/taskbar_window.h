#pragma once

// The hidden window that carries the program's one taskbar entry and owns its
// windows, and the rule of minimising and restoring the whole program through it:
// minimising hides the program's windows (each remembers its focus) and minimises
// the entry; restoring the entry shows them again. Windows only.

#include <windows.h>

#include <functional>
#include <string>

// A window that minimises and restores with the program (a form): its handle, the
// control that has or last had its focus, and whether it was maximised when the
// program was minimised (it comes back so).
struct ProgramWindow {
  HWND hwnd = nullptr;
  HWND focused = nullptr;
  bool maximised = false;
};

// What the taskbar entry asks of the program: Close in its window menu or a
// WM_CLOSE (what the system's "End task" sends to the window the taskbar lists),
// and the end of the session (after which the process ends with status 0).
struct TaskbarRequests {
  std::function<void()> close;
  std::function<void()> endSession;
};

// Creates the taskbar window: the title as its text, no size, at the centre of
// the screen, with the program icon. Throws Exception when it cannot.
void CreateTaskbarWindow(const std::string& title, TaskbarRequests requests);
void DestroyTaskbarWindow();

// The taskbar window; null before it is created and after it is destroyed.
HWND TaskbarWindow();

// A program window is known from its creation until its end.
void AddProgramWindow(ProgramWindow& window);
void RemoveProgramWindow(ProgramWindow& window);

// Minimises the whole program to its taskbar entry; false when there is no entry.
bool MinimiseProgram();

// Starts the program minimised to its taskbar entry, the window to show when it
// is restored; false when there is no entry.
bool StartMinimised(ProgramWindow& window);
