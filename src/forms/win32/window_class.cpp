#include "forms/win32/window_class.h"

#include <string>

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

void SetProgramIcon(HWND window) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  // Shared icons: the system keeps them for the program's lifetime.
  static const HICON large = LoadIconA(instance, "MAINICON");
  static const HICON small =
      static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  if (large != nullptr) SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
  if (small != nullptr)
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}
