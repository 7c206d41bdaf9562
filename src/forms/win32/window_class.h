#pragma once

#include <windows.h>

// Registers a window class of this program once (later calls do nothing); throws
// Exception when the system refuses it. Windows only.
void RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background = nullptr,
                         HICON icon = nullptr);

// Gives window the program icon (the resource MAINICON): the large one, and the small
// one drawn at the system's small icon size rather than the large one shrunk.
void SetProgramIcon(HWND window);
