#include "forms/dispatch.h"

#include <cstdio>

#include "forms/backend.h"
#include "forms/error_box.h"
#include "forms/exception_info.h"
#include "forms/rules/error_text.h"

void ShowCurrentException() {
  CancelMouseCapture();
  const ExceptionInfo info = DescribeCurrentException();
  if (info.carriesMessage) {
    ShowErrorBox(info.message);
    return;
  }
  const void* address = P1_RETURN_ADDRESS();
  ShowApplicationErrorBox(
      ApplicationErrorText(info.className, ModuleFileName(address), address, std::string()));
}

void DispatchEvent(TObject*, const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (...) {
    try {
      ShowCurrentException();
    } catch (...) {
      // Showing the error failed as well (out of memory, say): say so where
      // it can still be said rather than let it unwind through the toolkit.
      std::fputs("An error could not be shown.\n", stderr);
    }
  }
}
