#include <windows.h>

#include <cstdlib>

#include "core/exception.h"
#include "forms/application.h"
#include "forms/application_title.h"
#include "forms/form_win32.h"
#include "forms/platform.h"
#include "forms/win32_support.h"

namespace {

constexpr char kApplicationClass[] = "TApplication";
HWND g_taskbarWindow = nullptr;

LRESULT CALLBACK TaskbarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          HideFormsForMinimise();
          ShowWindow(window, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(window, SW_RESTORE);
          ShowFormsAfterRestore();
          return 0;
        case SC_CLOSE:
          // Close in the taskbar entry's menu closes the main window.
          if (Application != nullptr && Application->MainForm() != nullptr) {
            Application->MainForm()->Close();
          }
          return 0;
        default:
          break;
      }
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) HideFormsForMinimise();
      break;
    case WM_QUERYENDSESSION:
      return TRUE;  // the program agrees to the end of the session without asking
    case WM_ENDSESSION:
      if (wParam != 0) {
        // The session ends, and the process gets no further message: the end
        // happens here, at once, from wherever the loop (or a box's) is, and the
        // process ends with status 0 without going back into that code.
        if (Application != nullptr) Application->EndNow();
        DestroyWindow(window);
        g_taskbarWindow = nullptr;
        std::exit(0);
      }
      return 0;
    case WM_CLOSE:
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND TaskbarWindow() { return g_taskbarWindow; }

struct TApplication::Peer {
  HICON icon = nullptr;
};

TApplication::TApplication()
    : peer_(std::make_unique<Peer>()), startShowCommand_(StartShowCommand) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  peer_->icon = LoadIconA(instance, "MAINICON");

  RegisterWindowClass(kApplicationClass, TaskbarWindowProc, nullptr, peer_->icon);
  // The hidden window that carries the taskbar entry: the title as its text, no
  // size, at the centre of the screen.
  g_taskbarWindow =
      CreateWindowExA(0, kApplicationClass, ApplicationTitle().c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                      nullptr, nullptr, instance, nullptr);
  if (g_taskbarWindow == nullptr) throw Exception("The application window could not be created");
  // Its window menu offers Restore, Minimize and Close only.
  if (HMENU menu = GetSystemMenu(g_taskbarWindow, FALSE)) {
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
  }
  if (peer_->icon != nullptr) {
    SendMessageA(g_taskbarWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(peer_->icon));
    SendMessageA(g_taskbarWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(peer_->icon));
  }
  Application = this;
}

TApplication::~TApplication() {
  EndNow();
  if (g_taskbarWindow != nullptr) DestroyWindow(g_taskbarWindow);
  g_taskbarWindow = nullptr;
  if (Application == this) Application = nullptr;
}

void TApplication::EndNow() {
  // The end: hide what is still shown, destroy the windows (newest first).
  if (g_taskbarWindow != nullptr) ShowWindow(g_taskbarWindow, SW_HIDE);
  for (auto& owned : forms_) {
    if (HWND hwnd = owned.form->GetPeer().hwnd) ShowWindow(hwnd, SW_HIDE);
  }
  DestroyForms();
}

void TApplication::Run() {
  if (mainForm_ == nullptr || terminated_) return;
  const TWindowState state = StartWindowState(startShowCommand_());
  // The taskbar entry shows while the program has a window to show.
  ShowWindow(g_taskbarWindow, state == TWindowState::wsMinimized ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
  if (HWND main = mainForm_->GetPeer().hwnd; main != nullptr && peer_->icon != nullptr) {
    SendMessageA(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(peer_->icon));
    SendMessageA(main, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(peer_->icon));
  }
  mainForm_->ShowInState(state);
  MSG message;
  while (!terminated_) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;  // the quit request
    if (HandleFormKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  terminated_ = true;
}

void TApplication::Terminate() {
  // Queued: the loop ends once the events already waiting are handled.
  PostQuitMessage(0);
}

void TApplication::SetIcon(const char* const*) {
  // The program icon is the resource MAINICON, loaded when the application
  // object was created.
}
