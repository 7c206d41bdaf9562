#include "forms/start_request.h"

TWindowState StartWindowState(int showCommand) {
  switch (showCommand) {
    case SW_SHOWMAXIMIZED:
      return TWindowState::wsMaximized;
    case SW_SHOWMINNOACTIVE:
      return TWindowState::wsMinimized;
    default:
      return TWindowState::wsNormal;
  }
}
