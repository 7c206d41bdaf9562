#pragma once

// The program icon, 32 x 32 pixels in 16 colours, as XPM rows: shown on the
// taskbar entry and in the main window's title bar. The Windows build carries the
// same picture as the resource MAINICON (MainIcon.ico).
const char* const* MainIconXpm();
