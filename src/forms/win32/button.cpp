#include "core/codepage.h"
#include "forms/backend.h"
#include "forms/win32/form.h"

HWND TButton::Peer::Create(HWND parent, HFONT font) {
  hwnd = CreateWindowExA(0, "BUTTON", shownCaption.c_str(),
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, bounds.x, bounds.y,
                         bounds.width, bounds.height, parent, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
  if (hwnd != nullptr && font != nullptr) {
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return hwnd;
}

TButton::Peer* MakePeer(TButton&) { return new TButton::Peer; }

void DestroyPeer(TButton::Peer* peer) noexcept {
  if (peer->hwnd != nullptr && IsWindow(peer->hwnd)) DestroyWindow(peer->hwnd);
  delete peer;
}

void ShowButtonCaption(TButton::Peer& peer, const std::string& shown) {
  peer.shownCaption = Utf8ToAnsi(shown);
  if (peer.hwnd != nullptr) SetWindowTextA(peer.hwnd, peer.shownCaption.c_str());
}

Rect ButtonBounds(const TButton::Peer& peer) { return peer.bounds; }

void SetButtonBounds(TButton::Peer& peer, const Rect& bounds) {
  peer.bounds = bounds;
  if (peer.hwnd != nullptr) {
    MoveWindow(peer.hwnd, bounds.x, bounds.y, bounds.width, bounds.height, TRUE);
  }
}
