#include "forms/win32/taskbar_window.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "core/exception.h"
#include "forms/win32/program_icon.h"
#include "forms/win32/window_class.h"

namespace {

constexpr char kApplicationClass[] = "TApplication";
// Posted to the taskbar window to show the windows hidden for a minimise.
constexpr UINT kShowAfterRestore = WM_APP + 1;
HWND g_taskbarWindow = nullptr;
TaskbarRequests g_requests;

std::vector<ProgramWindow*>& ProgramWindows() {
  static std::vector<ProgramWindow*> windows;
  return windows;
}

// The windows hidden for a minimise, in the order they come back. A list of fixed
// room, as it is filled in a callback of the system's, which no exception may leave
// (the program has a form or two; a window beyond the room stays as it is).
struct HiddenWindows {
  ProgramWindow* windows[64] = {};
  int count = 0;

  bool Add(ProgramWindow* window) {
    if (count == static_cast<int>(std::size(windows))) return false;
    windows[count++] = window;
    return true;
  }
  void Remove(ProgramWindow* window) {
    count = static_cast<int>(std::remove(windows, windows + count, window) - windows);
  }
};
HiddenWindows g_hidden;

ProgramWindow* ProgramWindowOf(HWND hwnd) {
  for (ProgramWindow* window : ProgramWindows()) {
    if (window->hwnd == hwnd) return window;
  }
  return nullptr;
}

BOOL CALLBACK HideOne(HWND hwnd, LPARAM) {
  if (ProgramWindow* window = ProgramWindowOf(hwnd);
      window != nullptr && IsWindowVisible(hwnd) && g_hidden.Add(window)) {
    const HWND focus = GetFocus();
    if (focus != nullptr && GetParent(focus) == hwnd) window->focused = focus;
    window->maximised = IsZoomed(hwnd) != FALSE;
    ShowWindow(hwnd, SW_HIDE);
  }
  return TRUE;
}

void HideWindowsForMinimise() { EnumThreadWindows(GetCurrentThreadId(), HideOne, 0); }

void ShowWindowsAfterRestore() {
  const HiddenWindows hidden = g_hidden;
  g_hidden.count = 0;
  for (int i = 0; i < hidden.count; ++i) {
    ProgramWindow* window = hidden.windows[i];
    if (!IsWindow(window->hwnd)) continue;
    ShowWindow(window->hwnd, window->maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    SetForegroundWindow(window->hwnd);
    if (window->focused != nullptr && IsWindow(window->focused)) SetFocus(window->focused);
  }
}

LRESULT CALLBACK TaskbarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          HideWindowsForMinimise();
          ShowWindow(window, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(window, SW_RESTORE);
          ShowWindowsAfterRestore();
          return 0;
        case SC_CLOSE:
          // Close in the taskbar entry's menu closes the main window.
          if (g_requests.close) g_requests.close();
          return 0;
        default:
          break;
      }
      break;
    case WM_SIZE:
      // However the entry leaves its minimised state (Restore, the system's "undo
      // minimise all", ShowWindow from outside), the windows hidden for the
      // minimise come back, once the restore has ended (as after Restore), so that
      // the taskbar window's own activation does not come after theirs.
      if (wParam == SIZE_MINIMIZED) HideWindowsForMinimise();
      if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && g_hidden.count > 0) {
        PostMessageA(window, kShowAfterRestore, 0, 0);
      }
      break;
    case kShowAfterRestore:
      ShowWindowsAfterRestore();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // the program agrees to the end of the session without asking
    case WM_ENDSESSION:
      if (wParam != 0) {
        // The session ends, and the process gets no further message: the end
        // happens here, at once, from wherever the loop (or a box's) is, and the
        // process ends with status 0 without going back into that code.
        if (g_requests.endSession) g_requests.endSession();
        DestroyWindow(window);
        g_taskbarWindow = nullptr;
        std::exit(0);
      }
      return 0;
    case WM_CLOSE:
      // What "End task" sends to the window the taskbar lists: the program ends in
      // order, as Close in the entry's menu ends it, rather than being killed.
      if (g_requests.close) g_requests.close();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void CreateTaskbarWindow(const std::string& title, TaskbarRequests requests) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterWindowClass(kApplicationClass, TaskbarWindowProc);
  g_taskbarWindow =
      CreateWindowExA(0, kApplicationClass, title.c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                      nullptr, nullptr, instance, nullptr);
  if (g_taskbarWindow == nullptr) throw Exception("The application window could not be created");
  g_requests = std::move(requests);
  // Its window menu offers Restore, Minimize and Close only.
  if (HMENU menu = GetSystemMenu(g_taskbarWindow, FALSE)) {
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
  }
  SetProgramIcon(g_taskbarWindow);
}

void DestroyTaskbarWindow() {
  if (g_taskbarWindow != nullptr) DestroyWindow(g_taskbarWindow);
  g_taskbarWindow = nullptr;
  g_requests = {};
}

HWND TaskbarWindow() { return g_taskbarWindow; }

void AddProgramWindow(ProgramWindow& window) { ProgramWindows().push_back(&window); }

void RemoveProgramWindow(ProgramWindow& window) {
  auto& windows = ProgramWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), &window), windows.end());
  g_hidden.Remove(&window);
}

bool MinimiseProgram() {
  if (g_taskbarWindow == nullptr) return false;
  ShowWindow(g_taskbarWindow, SW_MINIMIZE);
  return true;
}

bool StartMinimised(ProgramWindow& window) {
  if (g_taskbarWindow == nullptr) return false;
  window.maximised = false;  // restored in its normal state
  if (!g_hidden.Add(&window)) return false;
  ShowWindow(g_taskbarWindow, SW_SHOWMINNOACTIVE);
  return true;
}
