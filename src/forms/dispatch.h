#pragma once

#include <QObject>
#include <functional>

// Runs an event handler. Whatever the handler throws is caught here and shown
// (the application object's error handling, or the error box when there is no
// application object), so no error unwinds through Qt's event machinery and the
// program goes on with the next event.
void DispatchEvent(QObject* sender, const std::function<void()>& handler) noexcept;

// Shows the exception being handled: an Exception or std::exception in the error
// box, anything else in the "Application Error" box with an empty message. Call
// only from inside a catch block.
void ShowCurrentException();
