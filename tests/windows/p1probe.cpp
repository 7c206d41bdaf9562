// A small Windows-side tool for the end-to-end tests under wine: it reads what X
// cannot tell (a window's outer rectangle, a box's texts, the clipboard as the
// program put it there) and checks the message box's layout against the shared
// arithmetic with the font measured here. Texts are printed with CR as \r and LF
// as \n.
//
//   p1probe wait <title> [seconds]     a visible top-level window with that text
//   p1probe gone <title> [seconds]     no such window any more
//   p1probe rect <title>               x,y,width,height of its outer frame
//   p1probe class <title>              its window class
//   p1probe enabled <title>            1 when it takes input, 0 when disabled
//   p1probe texts <title>              class:text of each of its child windows
//   p1probe clipboard                  the clipboard's CF_TEXT
//   p1probe layout <title> <text>      the message box is laid out as computed
//   p1probe launch <show> <program>    starts it with that show command, as a
//                                      shortcut would; ends with its exit status
//   p1probe taskbar <title>            the program's taskbar window: "minimised",
//                                      "shown" or "hidden"
//   p1probe restore <title>            Restore on the taskbar entry
//   p1probe show <title> <show>        ShowWindow on the taskbar window with that
//                                      show command, not through its menu
//   p1probe memory <title>             working set and peak working set, in KiB, of
//                                      the process that owns the window
//   p1probe close <title>              WM_CLOSE to the taskbar window, as the
//                                      system's "End task" sends it
//   p1probe codepage                   the system's ANSI code page
//   p1probe focus <title>              "<foreground> <active> <focus>": 1 or 0 for
//                                      whether the window is the foreground window
//                                      and its thread's active window, then the
//                                      text of the control with the focus
//   p1probe state <title>              "maximised", "minimised" or "normal"
//   p1probe syscommand <title> <what>  what its title-bar button does: maximise,
//                                      minimise or restore
//   p1probe accessible <title>         what a screen reader finds through MSAA: the
//                                      name of the window's client object, then of
//                                      each accessible object below it, one a line,
//                                      indented by depth
//   p1probe role <title>               the MSAA role of the window's client object,
//                                      a number (18: a dialog)

#include <windows.h>
// after windows.h
#include <oleacc.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/rules/layout.h"
#include "forms/rules/text.h"

namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// A visible top-level window with that text; the program's hidden taskbar window
// (class TApplication, 0 x 0 pixels) carries the title too and is passed over.
HWND FindVisible(const char* title) {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, nullptr, title)) != nullptr) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (IsWindowVisible(window) && std::string(className) != "TApplication") return window;
  }
  return nullptr;
}

bool WaitFor(const char* title, double seconds, bool present) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    if ((FindVisible(title) != nullptr) == present) return true;
    if (static_cast<LONG>(GetTickCount() - end) > 0) return false;
    Sleep(50);
  }
}

std::string WindowText(HWND window) {
  char buffer[4096] = {};
  const LRESULT n =
      SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return std::string(buffer, static_cast<std::size_t>(n));
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char className[64] = {};
  GetClassNameA(child, className, sizeof className);
  std::printf("%s:%s\n", className, Escaped(WindowText(child)).c_str());
  return TRUE;
}

int Clipboard() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (OpenClipboard(nullptr)) {
      std::string text;
      if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
          text = bytes;
          GlobalUnlock(data);
        }
      }
      CloseClipboard();
      std::printf("%s\n", Escaped(text).c_str());
      return 0;
    }
    Sleep(50);
  }
  std::fprintf(stderr, "the clipboard cannot be opened\n");
  return 1;
}

// The box's client size and button place as the program's rules give them for
// text, from the message-box font measured here.
int Layout(HWND box, const std::string& text) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const HFONT font = CreateFontIndirectA(&metrics.lfMessageFont);
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  SIZE alphabet{};
  GetTextExtentPoint32A(dc, kAlphabet, 52, &alphabet);
  RECT ok{0, 0, 0, 0};
  DrawTextA(dc, kOkCaption, -1, &ok, DT_CALCRECT | DT_SINGLELINE);
  RECT block{0, 0, MessageTextWrapWidth(GetSystemMetrics(SM_CXSCREEN)), 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &block,
            DT_CALCRECT | DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EXPANDTABS);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  const MessageBoxLayout expected = LayOutMessageBox(
      ComputeMessageBoxSpacing(alphabet.cx, alphabet.cy, ok.right), {block.right, block.bottom});

  RECT client;
  GetClientRect(box, &client);
  const HWND button = FindWindowExA(box, nullptr, "Button", nullptr);
  RECT b{};
  if (button != nullptr) {
    GetWindowRect(button, &b);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&b), 2);
  }
  RECT outer;
  GetWindowRect(box, &outer);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const Point centred = CentreOnScreen({0, 0, screenW, screenH},
                                       {outer.right - outer.left, outer.bottom - outer.top});
  std::printf("client %ldx%ld expected %dx%d\n", client.right, client.bottom,
              expected.clientSize.width, expected.clientSize.height);
  std::printf("button %ld,%ld %ldx%ld expected %d,%d %dx%d\n", b.left, b.top, b.right - b.left,
              b.bottom - b.top, expected.buttonRect.x, expected.buttonRect.y,
              expected.buttonRect.width, expected.buttonRect.height);
  std::printf("frame at %ld,%ld expected %d,%d\n", outer.left, outer.top, centred.x, centred.y);
  const bool same = client.right == expected.clientSize.width &&
                    client.bottom == expected.clientSize.height &&
                    b.left == expected.buttonRect.x && b.top == expected.buttonRect.y &&
                    b.right - b.left == expected.buttonRect.width &&
                    b.bottom - b.top == expected.buttonRect.height && outer.left == centred.x &&
                    outer.top == centred.y;
  return same ? 0 : 1;
}

int Launch(int show, char* program) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, program, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start %s\n", program);
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

// The working set and its peak, as the system counts them for the process that owns
// the window.
int Memory(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) {
    std::fprintf(stderr, "cannot open process %lu\n", processId);
    return 1;
  }
  PROCESS_MEMORY_COUNTERS counters{};
  const BOOL ok = K32GetProcessMemoryInfo(process, &counters, sizeof counters);
  CloseHandle(process);
  if (!ok) {
    std::fprintf(stderr, "no memory counters for process %lu\n", processId);
    return 1;
  }
  std::printf("%llu %llu\n", static_cast<unsigned long long>(counters.WorkingSetSize / 1024),
              static_cast<unsigned long long>(counters.PeakWorkingSetSize / 1024));
  return 0;
}

std::string Narrow(BSTR text) {
  if (text == nullptr) return {};
  const int length = SysStringLen(text);
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

IAccessible* ClientObject(HWND window) {
  IAccessible* client = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&client)))) {
    return nullptr;
  }
  return client;
}

// Prints the name of the accessible object (child 0 is the object itself, another
// a simple element of it), then of the objects below it. A child window is entered
// through its client object, whose name is what a reader says of the control.
void PrintAccessible(IAccessible* object, long child, int depth) {
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = child;
  BSTR name = nullptr;
  const std::string shown = SUCCEEDED(object->get_accName(self, &name)) ? Narrow(name) : "";
  SysFreeString(name);
  std::printf("%s%s\n", std::string(static_cast<std::size_t>(depth) * 2, ' ').c_str(),
              Escaped(shown).c_str());
  if (child != CHILDID_SELF || depth >= 4) return;
  HWND own = nullptr;
  WindowFromAccessibleObject(object, &own);
  long count = 0;
  if (FAILED(object->get_accChildCount(&count)) || count <= 0) return;
  VARIANT children[32];
  long got = 0;
  if (FAILED(AccessibleChildren(object, 0, count < 32 ? count : 32, children, &got))) return;
  for (long i = 0; i < got; ++i) {
    if (children[i].vt == VT_DISPATCH && children[i].pdispVal != nullptr) {
      IAccessible* below = nullptr;
      if (SUCCEEDED(children[i].pdispVal->QueryInterface(__uuidof(IAccessible),
                                                         reinterpret_cast<void**>(&below)))) {
        HWND window = nullptr;
        IAccessible* client = nullptr;
        if (SUCCEEDED(WindowFromAccessibleObject(below, &window)) && window != nullptr &&
            window != own) {
          client = ClientObject(window);
        }
        PrintAccessible(client != nullptr ? client : below, CHILDID_SELF, depth + 1);
        if (client != nullptr) client->Release();
        below->Release();
      }
    } else if (children[i].vt == VT_I4) {
      PrintAccessible(object, children[i].lVal, depth + 1);
    }
    VariantClear(&children[i]);
  }
}

int Accessible(HWND window) {
  CoInitialize(nullptr);
  IAccessible* client = ClientObject(window);
  if (client == nullptr) {
    std::fprintf(stderr, "no accessible object\n");
    CoUninitialize();
    return 1;
  }
  PrintAccessible(client, CHILDID_SELF, 0);
  client->Release();
  CoUninitialize();
  return 0;
}

int Role(HWND window) {
  CoInitialize(nullptr);
  int status = 1;
  if (IAccessible* client = ClientObject(window)) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    if (SUCCEEDED(client->get_accRole(self, &role)) && role.vt == VT_I4) {
      std::printf("%ld\n", role.lVal);
      status = 0;
    }
    VariantClear(&role);
    client->Release();
  }
  CoUninitialize();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "clipboard") return Clipboard();
  if (command == "codepage") {
    std::printf("%u\n", GetACP());
    return 0;
  }
  if (argc < 3) return 2;
  if (command == "launch" && argc > 3) return Launch(std::atoi(argv[2]), argv[3]);
  const char* title = argv[2];
  if (command == "taskbar" || command == "restore" || command == "close" || command == "show") {
    const HWND taskbar = FindWindowA("TApplication", title);
    if (taskbar == nullptr) {
      std::fprintf(stderr, "no taskbar window \"%s\"\n", title);
      return 1;
    }
    if (command == "restore") return PostMessageA(taskbar, WM_SYSCOMMAND, SC_RESTORE, 0) ? 0 : 1;
    if (command == "close") return PostMessageA(taskbar, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == "show" && argc > 3) {
      ShowWindowAsync(taskbar, std::atoi(argv[3]));
      return 0;
    }
    std::printf("%s\n", IsIconic(taskbar)          ? "minimised"
                        : IsWindowVisible(taskbar) ? "shown"
                                                   : "hidden");
    return 0;
  }
  const double seconds = argc > 3 ? std::atof(argv[3]) : 20;
  if (command == "wait") return WaitFor(title, seconds, true) ? 0 : 1;
  if (command == "gone") return WaitFor(title, seconds, false) ? 0 : 1;
  const HWND window = FindVisible(title);
  if (window == nullptr) {
    std::fprintf(stderr, "no window \"%s\"\n", title);
    return 1;
  }
  if (command == "rect") {
    RECT r;
    GetWindowRect(window, &r);
    std::printf("%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
  }
  if (command == "enabled") {
    std::printf("%d\n", IsWindowEnabled(window) ? 1 : 0);
    return 0;
  }
  if (command == "class") {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    std::printf("%s\n", className);
    return 0;
  }
  if (command == "texts") {
    EnumChildWindows(window, PrintChild, 0);
    return 0;
  }
  if (command == "layout" && argc > 3) return Layout(window, argv[3]);
  if (command == "memory") return Memory(window);
  if (command == "accessible") return Accessible(window);
  if (command == "role") return Role(window);
  if (command == "focus") {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return 1;
    std::printf("%d %d %s\n", GetForegroundWindow() == window ? 1 : 0,
                info.hwndActive == window ? 1 : 0,
                info.hwndFocus != nullptr ? WindowText(info.hwndFocus).c_str() : "");
    return 0;
  }
  if (command == "state") {
    std::printf("%s\n", IsZoomed(window) ? "maximised" : IsIconic(window) ? "minimised" : "normal");
    return 0;
  }
  if (command == "syscommand" && argc > 3) {
    const std::string what = argv[3];
    const WPARAM code = what == "maximise"   ? SC_MAXIMIZE
                        : what == "minimise" ? SC_MINIMIZE
                        : what == "restore"  ? SC_RESTORE
                                             : 0;
    if (code == 0) return 2;
    return PostMessageA(window, WM_SYSCOMMAND, code, 0) ? 0 : 1;
  }
  return 2;
}
