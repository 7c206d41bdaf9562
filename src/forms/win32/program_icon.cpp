#include "forms/win32/program_icon.h"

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
