#pragma once

#include <string>
#include <string_view>

// The error box: the error text of an error's message (see ErrorBoxText) in a
// stop box captioned with the application title. Returns when it is closed.
void ShowErrorBox(std::string_view message);

// A stop box captioned "Application Error" with the given text.
void ShowApplicationErrorBox(const std::string& text);
