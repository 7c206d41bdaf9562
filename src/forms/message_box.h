#pragma once

#include <string>

// Shows text (an ANSI string; it ends before its first zero byte) in a message box
// captioned with the application title and returns when the user has closed it.
// The box: no icon, one "OK" button that is both the default (Enter) and the
// cancel (Escape) button, a fixed-size frame, laid out by the message box
// arithmetic in the message-box font and centred on the primary screen (or the
// active window's monitor). Ctrl+C beeps and copies the box as seven CR LF lines;
// when the clipboard cannot be opened the error box says "Cannot open
// clipboard." and the box stays open.
void ShowMessageBox(const std::string& text);
