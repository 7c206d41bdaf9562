#include "forms/rules/keys.h"

TButtonKeyAction ButtonKeyAction(TButtonKey key, bool shift, bool otherModifier) {
  if (otherModifier) return TButtonKeyAction::None;
  if (key == TButtonKey::Tab) {
    return shift ? TButtonKeyAction::FocusPrevious : TButtonKeyAction::FocusNext;
  }
  if (shift) return TButtonKeyAction::None;
  switch (key) {
    case TButtonKey::Enter:
      return TButtonKeyAction::Click;
    case TButtonKey::Right:
    case TButtonKey::Down:
      return TButtonKeyAction::FocusNext;
    case TButtonKey::Left:
    case TButtonKey::Up:
      return TButtonKeyAction::FocusPrevious;
    default:
      return TButtonKeyAction::None;
  }
}

TWindowState StartWindowState(int showCommand) {
  switch (showCommand) {
    case kShowMaximized:
      return TWindowState::wsMaximized;
    case kShowMinNoActive:
      return TWindowState::wsMinimized;
    default:
      return TWindowState::wsNormal;
  }
}
