#include "forms/button.h"

#include "forms/dispatch.h"

void TButton::SetName(std::string name) { name_ = std::move(name); }

void TButton::Click() {
  DispatchEvent(this, [this] {
    if (OnClick) OnClick(this);
  });
}
