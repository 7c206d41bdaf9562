#include "forms/button.h"

#include "forms/backend.h"
#include "forms/errors.h"
#include "forms/rules/text.h"

TButton::TButton() : peer_(MakePeer(*this)) {}

TButton::~TButton() = default;

void TButton::SetName(std::string name) { name_ = std::move(name); }

void TButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  ShowButtonCaption(*peer_, CaptionWithoutAccelerator(caption));
}

Rect TButton::Bounds() const { return ButtonBounds(*peer_); }

void TButton::SetBounds(const Rect& bounds) { SetButtonBounds(*peer_, bounds); }

void TButton::Click() {
  DispatchEvent([this] {
    if (OnClick) OnClick(this);
  });
}
