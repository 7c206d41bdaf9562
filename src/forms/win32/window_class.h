#pragma once

#include <windows.h>

// Registers a window class of this program once (later calls do nothing); throws
// Exception when the system refuses it. Windows only.
void RegisterWindowClass(const char* name, WNDPROC procedure, HBRUSH background = nullptr);
