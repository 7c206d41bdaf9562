#include "forms/rules/start_request.h"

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
