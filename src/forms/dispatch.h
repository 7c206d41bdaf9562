#pragma once

#include <functional>

class TObject;

// Runs an event handler. Whatever the handler throws is caught here and shown by
// the error display, so no error unwinds through the window toolkit and the
// program goes on with the next event.
void DispatchEvent(TObject* sender, const std::function<void()>& handler) noexcept;

// The error display: shows the exception being handled, an Exception or
// std::exception in the error box, anything else in the "Application Error" box
// with an empty message. Call only from inside a catch block.
void ShowCurrentException();
