#pragma once

#include <string>
#include <string_view>

// The error box: the error text of an error's message (see ErrorBoxText) in a
// stop box captioned with the application title. Returns when it is closed.
void ShowErrorBox(std::string_view message);

// A stop box captioned "Application Error" with the given text.
void ShowApplicationErrorBox(const std::string& text);

// The window toolkit's stop box: stop icon, caption, text (ANSI; it ends before
// its first zero byte) and one "OK" button; modal, returns when it is closed.
void ShowStopBox(const std::string& caption, const std::string& text);

// Cancels a mouse capture in force (a button held down, say).
void CancelMouseCapture();
