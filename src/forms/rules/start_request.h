#pragma once

// The show command the system started the program with, and the state the main
// window starts in because of it.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMaximized = 3;
inline constexpr int kShowMinNoActive = 7;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// 3 (show maximised) starts maximised, 7 (show minimised without activating)
// starts minimised; every other command, plain show-minimised included, starts
// in the normal state.
TWindowState StartWindowState(int showCommand);
