#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/exception.h"

// Ctrl+C in the boxes: what goes on the clipboard, and the message box's copy.

P1_DECLARE_EXCEPTION(EClipboardException, Exception);

// What Ctrl+C in a box with the one "OK" button puts on the clipboard (see
// BoxClipboardText).
std::string OkBoxClipboardText(std::string_view caption, std::string_view text);

// The message box's Ctrl+C: write puts the box's text on the clipboard and says
// whether it arrived there; when it did not, the error box says "Cannot open
// clipboard." and the program (and the box) go on.
void CopyMessageBox(std::string_view caption, std::string_view text,
                    const std::function<bool(const std::string& content)>& write);
