#include "forms/button.h"
#include "forms/form_win32.h"
#include "forms/win32_support.h"

namespace {

// An "&" in a caption shows as itself: the button class would take it for an
// accelerator prefix, so it is doubled.
std::string WithoutPrefix(const std::string& caption) {
  std::string shown;
  for (char c : caption) {
    shown += c;
    if (c == '&') shown += '&';
  }
  return shown;
}

}  // namespace

HWND TButton::Peer::Create(TButton& owner, HWND parent, HFONT font) {
  hwnd = CreateWindowExA(0, "BUTTON", WithoutPrefix(ansiCaption).c_str(),
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, bounds.x, bounds.y,
                         bounds.width, bounds.height, parent, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
  if (hwnd != nullptr) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner));
    if (font != nullptr) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  return hwnd;
}

TButton::TButton() : peer_(std::make_unique<Peer>()) {}

TButton::~TButton() {
  if (peer_->hwnd != nullptr && IsWindow(peer_->hwnd)) DestroyWindow(peer_->hwnd);
}

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  peer_->ansiCaption = Utf8ToAnsi(caption);
  if (peer_->hwnd != nullptr)
    SetWindowTextA(peer_->hwnd, WithoutPrefix(peer_->ansiCaption).c_str());
}

TRect TButton::Bounds() const { return peer_->bounds; }

void TButton::SetBounds(const TRect& bounds) {
  peer_->bounds = bounds;
  if (peer_->hwnd != nullptr) {
    MoveWindow(peer_->hwnd, bounds.x, bounds.y, bounds.width, bounds.height, TRUE);
  }
}
