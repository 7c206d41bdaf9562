#pragma once

#include <functional>
#include <string>
#include <string_view>

// How errors reach the user: the event dispatcher, which shows every error that
// leaves a handler; the error box and the "Application Error" box; and the report
// of a failed start-up. None of them ever ends in an abort or a core dump.

// ---- Event dispatch ---------------------------------------------------------------

// Runs an event handler. Whatever the handler throws is caught here and shown by
// the error display, so no error unwinds through the window toolkit and the
// program goes on with the next event.
void DispatchEvent(const std::function<void()>& handler) noexcept;

// The error display: shows the exception being handled, an Exception or
// std::exception in the error box, anything else in the "Application Error" box
// with an empty message. Call only from inside a catch block.
void ShowCurrentException();

// ---- The exception being handled --------------------------------------------------

// What the failure boxes say about the exception being handled: its class name and
// its message. An Exception gives its ClassName() and Message(), another
// std::exception its type's name and what(), anything else its type's name and
// no message. Call only from inside a catch block.
struct ExceptionInfo {
  std::string className;
  std::string message;
  bool carriesMessage = false;  // an Exception or std::exception
};

ExceptionInfo DescribeCurrentException();

// ---- The boxes --------------------------------------------------------------------

// The error box: the error text of an error's message (see ErrorBoxText) in a
// stop box captioned with the application title. Returns when it is closed.
void ShowErrorBox(std::string_view message);

// A stop box captioned "Application Error" with the given text.
void ShowApplicationErrorBox(const std::string& text);

// ---- Start-up ---------------------------------------------------------------------

// Reports the exception being handled as a start-up failure: the "Application
// Error" box when a screen is open, standard error otherwise. The caller then
// ends the program with status 1. Call only from inside a catch block.
void ReportStartupFailure();
