#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/exception.h"

// The message box, in which both tests report, and Ctrl+C in the boxes.

// Shows text (an ANSI string; it ends before its first zero byte) in a message box
// captioned with the application title and returns when the user has closed it.
// The box: no icon, one "OK" button that is both the default (Enter) and the
// cancel (Escape) button, a fixed-size frame, laid out by the message box
// arithmetic in the message-box font and centred on the primary screen (or the
// active window's monitor). Ctrl+C beeps and copies the box as seven CR LF lines;
// when the clipboard cannot be opened the error box says "Cannot open
// clipboard." and the box stays open.
void ShowMessageBox(const std::string& text);

P1_DECLARE_EXCEPTION(EClipboardException, Exception);

// What Ctrl+C in a box with the one "OK" button puts on the clipboard (see
// BoxClipboardText).
std::string OkBoxClipboardText(std::string_view caption, std::string_view text);

// The message box's Ctrl+C: write puts the box's text on the clipboard and says
// whether it arrived there; when it did not, the error box says "Cannot open
// clipboard." and the program (and the box) go on.
void CopyMessageBox(std::string_view caption, std::string_view text,
                    const std::function<bool(const std::string& content)>& write);
