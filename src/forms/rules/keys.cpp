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
    case kShowMaximised:
      return WindowState::Maximised;
    case kShowMinNoActive:
      return WindowState::Minimised;
    default:
      return WindowState::Normal;
  }
}
