#include "forms/rules/keys.h"

ButtonAction ButtonKeyAction(ButtonKey key, bool shift, bool otherModifier) {
  if (otherModifier) return ButtonAction::None;
  if (key == ButtonKey::Tab) {
    return shift ? ButtonAction::FocusPrevious : ButtonAction::FocusNext;
  }
  if (shift) return ButtonAction::None;
  switch (key) {
    case ButtonKey::Enter:
      return ButtonAction::Click;
    case ButtonKey::Right:
    case ButtonKey::Down:
      return ButtonAction::FocusNext;
    case ButtonKey::Left:
    case ButtonKey::Up:
      return ButtonAction::FocusPrevious;
    default:
      return ButtonAction::None;
  }
}

WindowState StartWindowState(int showCommand) {
  switch (showCommand) {
    case kShowMaximized:
      return WindowState::Maximized;
    case kShowMinNoActive:
      return WindowState::Minimized;
    default:
      return WindowState::Normal;
  }
}
