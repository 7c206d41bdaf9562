#include "forms/boxes.h"

#include <windows.h>

#include <iterator>
#include <string>

#include "core/exception.h"
#include "forms/backend.h"
#include "forms/errors.h"
#include "forms/rules/layout.h"
#include "forms/rules/text.h"
#include "forms/win32/accessible_dialog.h"
#include "forms/win32/taskbar_window.h"
#include "forms/win32/window_class.h"

namespace {

constexpr char kMessageFormClass[] = "TMessageForm";
constexpr UINT kTextFlags = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EXPANDTABS;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

// While alive, the program's other visible windows are disabled (a modal box is
// open); the window that was active and its focus are remembered. When it ends,
// the windows are enabled again and, if restoreActivation is still true, the
// window that was active before becomes active again with its focus. leftEnabled,
// if given, is not disabled: the owner of a system box, which the box disables and
// enables itself.
class ModalScope {
 public:
  explicit ModalScope(HWND leftEnabled = nullptr);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // Enables the windows again (before the box is destroyed, so that the system
  // does not hand the activation to another program).
  void EnableAgain();

  bool restoreActivation = true;

 private:
  HWND previousActive_ = nullptr;
  HWND previousFocus_ = nullptr;
  HWND disabled_[64] = {};
  int disabledCount_ = 0;
};

struct DisableContext {
  HWND leftEnabled;
  HWND* windows;
  int* count;
  int room;
};

BOOL CALLBACK DisableOne(HWND window, LPARAM context) {
  auto* c = reinterpret_cast<DisableContext*>(context);
  if (window != c->leftEnabled && IsWindowVisible(window) && IsWindowEnabled(window) &&
      *c->count < c->room) {
    EnableWindow(window, FALSE);
    c->windows[(*c->count)++] = window;
  }
  return TRUE;
}

ModalScope::ModalScope(HWND leftEnabled)
    : previousActive_(GetActiveWindow()), previousFocus_(GetFocus()) {
  ReleaseCapture();
  DisableContext context{leftEnabled, disabled_, &disabledCount_,
                         static_cast<int>(std::size(disabled_))};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&context));
}

void ModalScope::EnableAgain() {
  for (int i = 0; i < disabledCount_; ++i) {
    if (IsWindow(disabled_[i])) EnableWindow(disabled_[i], TRUE);
  }
  disabledCount_ = 0;
}

ModalScope::~ModalScope() {
  EnableAgain();
  if (restoreActivation && previousActive_ != nullptr && IsWindow(previousActive_) &&
      IsWindowVisible(previousActive_)) {
    SetActiveWindow(previousActive_);
    if (previousFocus_ != nullptr && IsWindow(previousFocus_) &&
        GetAncestor(previousFocus_, GA_ROOT) == previousActive_) {
      SetFocus(previousFocus_);
    }
  }
}

// The rectangle of the monitor that holds the program's active window, or of
// the primary screen when there is none.
RECT BoxMonitorRect() {
  RECT primary{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const HWND active = GetActiveWindow();
  if (active == nullptr) return primary;
  const HMONITOR monitor = MonitorFromWindow(active, MONITOR_DEFAULTTONULL);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoA(monitor, &info)) return primary;
  return info.rcMonitor;
}

// One box: built for one call, destroyed when it closes.
struct MessageForm {
  std::string caption;
  std::string text;  // up to its first zero byte
  HFONT font = nullptr;
  bool ownFont = false;
  HWND hwnd = nullptr;
  HWND textLabel = nullptr;
  HWND okButton = nullptr;
  bool closed = false;

  ~MessageForm() {
    if (hwnd != nullptr && IsWindow(hwnd)) DestroyWindow(hwnd);
    if (ownFont && font != nullptr) DeleteObject(font);
  }
};

// The message-box font of the system's display settings, else the default GUI font.
HFONT MessageFont(bool& own) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    if (HFONT font = CreateFontIndirectA(&metrics.lfMessageFont)) {
      own = true;
      return font;
    }
  }
  own = false;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool WriteClipboard(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return false;
  bool written = false;
  if (EmptyClipboard()) {
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
      if (void* bytes = GlobalLock(memory)) {
        CopyMemory(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        written = SetClipboardData(CF_TEXT, memory) != nullptr;
      }
      if (!written) GlobalFree(memory);
    }
  }
  CloseClipboard();
  return written;
}

LRESULT CALLBACK MessageFormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcA(window, message, wParam, lParam);
  }
  auto* form = reinterpret_cast<MessageForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_DRAWITEM: {
      // The text, drawn by the box into its label.
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->hwndItem != form->textLabel) break;
      RECT r = item->rcItem;
      FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
      const HGDIOBJ previous = SelectObject(item->hDC, form->font);
      SetBkMode(item->hDC, TRANSPARENT);
      SetTextColor(item->hDC, GetSysColor(COLOR_WINDOWTEXT));
      DrawTextA(item->hDC, form->text.c_str(), static_cast<int>(form->text.size()), &r, kTextFlags);
      SelectObject(item->hDC, previous);
      return TRUE;
    }
    case WM_GETOBJECT:
      if (const LRESULT object = AnswerDialogObject(window, wParam, lParam)) return object;
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) form->closed = true;
      return 0;
    case WM_CLOSE:
      form->closed = true;
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && form->okButton != nullptr) {
        SetFocus(form->okButton);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Lays the box out with the shared arithmetic, from the font as measured here.
MessageBoxLayout Measure(MessageForm& form) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, form.font);
  SIZE alphabet{};
  GetTextExtentPoint32A(dc, kAlphabet, 52, &alphabet);
  RECT ok{0, 0, 0, 0};
  DrawTextA(dc, kOkCaption, -1, &ok, DT_CALCRECT | DT_SINGLELINE);
  const MessageBoxSpacing spacing = ComputeMessageBoxSpacing(alphabet.cx, alphabet.cy, ok.right);
  Size block{0, 0};
  if (!form.text.empty()) {
    RECT r{0, 0, MessageTextWrapWidth(GetSystemMetrics(SM_CXSCREEN)), 0};
    DrawTextA(dc, form.text.c_str(), static_cast<int>(form.text.size()), &r,
              kTextFlags | DT_CALCRECT);
    block = {r.right - r.left, r.bottom - r.top};
  }
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return LayOutMessageBox(spacing, block);
}

bool OnlyControlHeld() {
  return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
}

}  // namespace

void ShowMessageForm(const std::string& caption, const std::string& text) {
  RegisterWindowClass(kMessageFormClass, MessageFormProc,
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  MessageForm form;
  form.caption = caption;
  form.text = text;
  form.font = MessageFont(form.ownFont);
  const MessageBoxLayout layout = Measure(form);

  RECT outer{0, 0, layout.clientSize.width, layout.clientSize.height};
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  const Size boxSize{outer.right - outer.left, outer.bottom - outer.top};
  const RECT monitor = BoxMonitorRect();
  const Point corner = CentreOnScreen(
      {monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top},
      boxSize);

  // Owned by the active window (or the taskbar window): no taskbar entry of its own.
  HWND owner = GetActiveWindow();
  if (owner == nullptr) owner = TaskbarWindow();
  ModalScope scope;
  const AccessibleObjectsScope accessible;
  form.hwnd = CreateWindowExA(kExStyle, kMessageFormClass, form.caption.c_str(), kStyle, corner.x,
                              corner.y, boxSize.width, boxSize.height, owner, nullptr,
                              GetModuleHandleA(nullptr), &form);
  if (form.hwnd == nullptr) throw Exception("Error creating window TMessageForm");
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!form.text.empty()) {
    // The text is a static control, so that screen readers find it in the box as
    // they do in the system's message box: its window text is the text as it
    // reads, and the box draws it (WM_DRAWITEM) as the layout measured it.
    form.textLabel = CreateWindowExA(0, "STATIC", TextWithoutPrefixes(form.text).c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOPREFIX,
                                     layout.textRect.x, layout.textRect.y, layout.textRect.width,
                                     layout.textRect.height, form.hwnd, nullptr, instance, nullptr);
  }
  const Rect& b = layout.buttonRect;
  form.okButton = CreateWindowExA(
      0, "BUTTON", kOkCaption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, b.x, b.y,
      b.width, b.height, form.hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance,
      nullptr);
  SendMessageA(form.okButton, WM_SETFONT, reinterpret_cast<WPARAM>(form.font), FALSE);
  ShowWindow(form.hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(form.hwnd);
  SetFocus(form.okButton);
  // A screen reader reads a box that starts as a dialog does: caption, text, button.
  NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, form.hwnd, OBJID_WINDOW, CHILDID_SELF);

  bool activeWhenClosed = true;
  MSG message;
  while (!form.closed) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // The program is told to end: the box closes by itself and the request
      // stays for the loop outside.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    const bool inBox = message.hwnd == form.hwnd || IsChild(form.hwnd, message.hwnd);
    if (inBox && message.message == WM_KEYDOWN) {
      if (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE) {
        form.closed = true;
        continue;
      }
      if (message.wParam == 'C' && OnlyControlHeld()) {
        MessageBeep(MB_OK);
        CopyMessageBox(form.caption, form.text, [&](const std::string& content) {
          return WriteClipboard(form.hwnd, content);
        });
        continue;
      }
      if (message.wParam == VK_TAB) continue;  // one button: the focus stays
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    activeWhenClosed = GetForegroundWindow() == form.hwnd;
  }
  scope.restoreActivation = activeWhenClosed;
  scope.EnableAgain();
  NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, form.hwnd, OBJID_WINDOW, CHILDID_SELF);
  DestroyWindow(form.hwnd);
  form.hwnd = nullptr;
}

// ---- The stop box ----------------------------------------------------------------

void ShowStopBox(const std::string& caption, const std::string& text) {
  // The box's owner, the taskbar window, is left to the box: MessageBoxA disables it
  // while the box is open and enables it again before the box goes away, so that the
  // system hands the activation back to this program. Had the owner still been
  // disabled then, the system would activate another program's window, and this
  // program, no longer in the foreground, could not take the activation back.
  const HWND owner = TaskbarWindow();
  ModalScope scope(owner);
  // On a system with several monitors the box shows on the active window's: the
  // taskbar window that owns it moves there for the time of the box.
  RECT before{};
  bool moved = false;
  if (owner != nullptr && GetWindowRect(owner, &before)) {
    const RECT monitor = BoxMonitorRect();
    const HMONITOR ownerMonitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(ownerMonitor, &info) && !EqualRect(&info.rcMonitor, &monitor)) {
      SetWindowPos(owner, nullptr, (monitor.left + monitor.right) / 2,
                   (monitor.top + monitor.bottom) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      moved = true;
    }
  }
  MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
  if (moved) {
    SetWindowPos(owner, nullptr, before.left, before.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CancelMouseCapture() { ReleaseCapture(); }

// ---- Start-up ----------------------------------------------------------------------

void ShowStartupFailure(const std::string& text) { ShowApplicationErrorBox(text); }
