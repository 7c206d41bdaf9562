#include "forms/win32/form.h"

#include <algorithm>
#include <cstdlib>

#include "core/codepage.h"
#include "core/exception.h"
#include "forms/backend.h"
#include "forms/rules/keys.h"
#include "forms/rules/layout.h"
#include "forms/win32/program_icon.h"
#include "forms/win32/taskbar_window.h"
#include "forms/win32/window_class.h"

namespace {

constexpr char kFormClass[] = "TForm";

int SystemColourIndex(SystemColour colour) {
  switch (colour) {
    case SystemColour::BtnFace:
      return COLOR_BTNFACE;
    case SystemColour::BtnText:
      return COLOR_BTNTEXT;
    case SystemColour::Window:
      return COLOR_WINDOW;
    case SystemColour::WindowText:
      break;
  }
  return COLOR_WINDOWTEXT;
}

ButtonKey ButtonKeyOf(WPARAM key) {
  switch (key) {
    case VK_TAB:
      return ButtonKey::Tab;
    case VK_RETURN:
      return ButtonKey::Enter;
    case VK_RIGHT:
      return ButtonKey::Right;
    case VK_DOWN:
      return ButtonKey::Down;
    case VK_LEFT:
      return ButtonKey::Left;
    case VK_UP:
      return ButtonKey::Up;
    default:
      return ButtonKey::Other;
  }
}

TForm::Peer* PeerOfWindow(HWND window) {
  return reinterpret_cast<TForm::Peer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void OnScroll(TForm::Peer& peer, int bar, WORD request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(peer.hwnd, bar, &info);
  int position = info.nPos;
  const int line = 8;
  switch (request) {
    case SB_LINEUP:
      position -= line;
      break;
    case SB_LINEDOWN:
      position += line;
      break;
    case SB_PAGEUP:
      position -= static_cast<int>(info.nPage);
      break;
    case SB_PAGEDOWN:
      position += static_cast<int>(info.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = info.nTrackPos;
      break;
    case SB_TOP:
      position = info.nMin;
      break;
    case SB_BOTTOM:
      position = info.nMax;
      break;
    default:
      return;
  }
  if (bar == SB_HORZ) {
    peer.ScrollTo(position, peer.scroll.y);
  } else {
    peer.ScrollTo(peer.scroll.x, position);
  }
}

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcA(window, message, wParam, lParam);
  }
  TForm::Peer* peer = PeerOfWindow(window);
  if (peer == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(peer->colour));
      return 1;
    }
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(peer->colour));
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        if (TButton* button = peer->ButtonOf(reinterpret_cast<HWND>(lParam))) button->Click();
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && GetParent(focus) == window) peer->focused = focus;
      } else if (!HIWORD(wParam)) {  // not minimised
        HWND target = peer->focused;
        if ((target == nullptr || !IsWindow(target)) && !peer->tabOrder.empty()) {
          target = peer->tabOrder.front()->GetPeer().hwnd;
        }
        if (target != nullptr) SetFocus(target);
        return 0;
      }
      break;
    case WM_SIZE:
      peer->UpdateScrollBars();
      break;
    case WM_HSCROLL:
      OnScroll(*peer, SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      OnScroll(*peer, SB_VERT, LOWORD(wParam));
      return 0;
    case WM_SYSCOMMAND:
      // Minimising the main window minimises the whole program to its taskbar entry.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && MinimiseProgram()) return 0;
      break;
    case WM_CLOSE:
      // Never refused: the window is hidden, and whoever listens hears of it.
      ShowWindow(window, SW_HIDE);
      if (peer->owner->OnClose) peer->owner->OnClose();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int SystemPixelsPerInch() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignPixelsPerInch;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignPixelsPerInch;
}

TForm::Peer* FormPeerOf(HWND window) {
  if (window == nullptr) return nullptr;
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  return std::string_view(className) == kFormClass ? PeerOfWindow(window) : nullptr;
}

TButton* TForm::Peer::ButtonOf(HWND control) const {
  for (TButton* button : tabOrder) {
    if (button->GetPeer().hwnd == control) return button;
  }
  return nullptr;
}

void TForm::Peer::UpdateScrollBars() {
  // Scroll bars appear when the client area is smaller than the controls' extent.
  for (int pass = 0; pass < 2; ++pass) {  // one bar may make room short for the other
    RECT client;
    GetClientRect(hwnd, &client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = extent.width - 1;
    info.nPage = static_cast<UINT>(std::max<LONG>(client.right, 0));
    SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
    info.nMax = extent.height - 1;
    info.nPage = static_cast<UINT>(std::max<LONG>(client.bottom, 0));
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
  }
  SCROLLINFO position{};
  position.cbSize = sizeof position;
  position.fMask = SIF_POS;
  GetScrollInfo(hwnd, SB_HORZ, &position);
  const int x = position.nPos;
  GetScrollInfo(hwnd, SB_VERT, &position);
  ScrollTo(x, position.nPos);
}

void TForm::Peer::ScrollTo(int x, int y) {
  RECT client;
  GetClientRect(hwnd, &client);
  x = std::clamp(x, 0, std::max(0, extent.width - static_cast<int>(client.right)));
  y = std::clamp(y, 0, std::max(0, extent.height - static_cast<int>(client.bottom)));
  if (x == scroll.x && y == scroll.y) return;
  ScrollWindowEx(hwnd, scroll.x - x, scroll.y - y, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  scroll = {x, y};
  SetScrollPos(hwnd, SB_HORZ, x, TRUE);
  SetScrollPos(hwnd, SB_VERT, y, TRUE);
}

void TForm::Peer::MoveFocus(HWND from, bool forward) {
  if (tabOrder.empty()) return;
  std::size_t index = 0;
  for (std::size_t i = 0; i < tabOrder.size(); ++i) {
    if (tabOrder[i]->GetPeer().hwnd == from) index = i;
  }
  const std::size_t n = tabOrder.size();
  const std::size_t next = forward ? (index + 1) % n : (index + n - 1) % n;
  SetFocus(tabOrder[next]->GetPeer().hwnd);
}

bool HandleFormKey(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_CHAR) return false;
  const HWND parent = GetParent(message.hwnd);
  TForm::Peer* peer = FormPeerOf(parent);
  if (peer == nullptr || peer->ButtonOf(message.hwnd) == nullptr) return false;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool other = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
  if (message.message == WM_CHAR) {
    // The characters of the keys handled below make no beep.
    return !other && (message.wParam == '\t' || message.wParam == '\r');
  }
  switch (ButtonKeyAction(ButtonKeyOf(message.wParam), shift, other)) {
    case ButtonAction::Click:
      if (TButton* button = peer->ButtonOf(message.hwnd)) button->Click();
      return true;
    case ButtonAction::FocusNext:
      peer->MoveFocus(message.hwnd, true);
      return true;
    case ButtonAction::FocusPrevious:
      peer->MoveFocus(message.hwnd, false);
      return true;
    case ButtonAction::None:
      break;
  }
  return false;
}

TForm::Peer* MakePeer(TForm& owner) {
  auto* peer = new TForm::Peer;
  peer->owner = &owner;
  AddProgramWindow(*peer);
  return peer;
}

void DestroyPeer(TForm::Peer* peer) noexcept {
  RemoveProgramWindow(*peer);
  if (peer->hwnd != nullptr && IsWindow(peer->hwnd)) DestroyWindow(peer->hwnd);
  if (peer->font != nullptr) DeleteObject(peer->font);
  delete peer;
}

void ShowFormWindow(TForm::Peer& peer, WindowState state) {
  if (peer.hwnd == nullptr) return;
  // The taskbar entry shows while the program has a window to show.
  if (const HWND taskbar = TaskbarWindow(); taskbar != nullptr && !IsWindowVisible(taskbar)) {
    ShowWindow(taskbar, state == WindowState::Minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
  }
  switch (state) {
    case WindowState::Maximised:
      ShowWindow(peer.hwnd, SW_SHOWMAXIMIZED);
      break;
    case WindowState::Minimised:
      // The whole program starts minimised to its taskbar entry; the window shows
      // when the program is restored.
      if (!StartMinimised(peer)) ShowWindow(peer.hwnd, SW_SHOWMINNOACTIVE);
      break;
    case WindowState::Normal:
      ShowWindow(peer.hwnd, SW_SHOWNORMAL);
      break;
  }
  if (state != WindowState::Minimised) UpdateWindow(peer.hwnd);
}

void CloseFormWindow(TForm::Peer& peer) {
  if (peer.hwnd != nullptr) SendMessageA(peer.hwnd, WM_CLOSE, 0, 0);
}

void BuildWindow(TForm::Peer& peer, const FormDescription& d, int fontHeight) {
  RegisterWindowClass(kFormClass, FormWindowProc);
  if (!d.colour.empty()) peer.colour = SystemColourIndex(DescribedColour(d.colour));
  if (!d.fontColour.empty()) peer.textColour = SystemColourIndex(DescribedColour(d.fontColour));
  peer.storedOuterSize = d.outerSize;
  // At the stored place, with the stored outer size; owned by the taskbar window,
  // so the program has one taskbar entry, the application's.
  peer.hwnd = CreateWindowExA(0, kFormClass, Utf8ToAnsi(d.caption).c_str(),
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, d.left, d.top,
                              d.outerSize.width, d.outerSize.height, TaskbarWindow(), nullptr,
                              GetModuleHandleA(nullptr), &peer);
  if (peer.hwnd == nullptr) throw Exception("Error creating window " + d.name);
  SetProgramIcon(peer.hwnd);
  if (fontHeight != 0 || !d.fontName.empty()) {
    peer.font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, Utf8ToAnsi(d.fontName).c_str());
  }
  if (peer.font != nullptr)
    SendMessageA(peer.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(peer.font), FALSE);
}

int MeasureTextHeight(const TForm::Peer& peer) {
  const HDC dc = GetDC(peer.hwnd);
  const HGDIOBJ previous = peer.font != nullptr ? SelectObject(dc, peer.font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32A(dc, "0", 1, &size);
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(peer.hwnd, dc);
  return size.cy;
}

void AdoptControl(TForm::Peer& peer, TButton& control) {
  if (control.GetPeer().Create(peer.hwnd, peer.font) == nullptr) {
    throw Exception("Error creating window " + control.Name());
  }
  peer.tabOrder.push_back(&control);
}

void SetTabOrder(TForm::Peer& peer, const std::vector<TButton*>& inTabOrder) {
  peer.tabOrder = inTabOrder;
  HWND after = HWND_TOP;
  for (TButton* control : inTabOrder) {
    SetWindowPos(control->GetPeer().hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    after = control->GetPeer().hwnd;
  }
  if (!inTabOrder.empty()) peer.focused = inTabOrder.front()->GetPeer().hwnd;
}

void FinishLayout(TForm::Peer& peer, Size extent) {
  peer.extent = extent;
  peer.UpdateScrollBars();
}
