#include "forms/dispatch.h"

#include <QWidget>
#include <cstdio>

#include "core/exception.h"
#include "forms/application.h"
#include "forms/error_box.h"
#include "forms/error_text.h"
#include "forms/exception_info.h"
#include "forms/platform.h"

void ShowCurrentException() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  const ExceptionInfo info = DescribeCurrentException();
  if (info.carriesMessage) {
    try {
      throw;
    } catch (const Exception& e) {
      ShowErrorBox(e);
    } catch (...) {
      ShowErrorBox(Exception(info.message));
    }
    return;
  }
  const void* address = P1_RETURN_ADDRESS();
  ShowApplicationErrorBox(
      ApplicationErrorText(info.className, ModuleFileName(address), address, std::string()));
}

void DispatchEvent(QObject* sender, const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (...) {
    try {
      if (Application != nullptr) {
        Application->HandleException(sender);
      } else {
        ShowCurrentException();
      }
    } catch (...) {
      // Showing the error failed as well (out of memory, say): say so where
      // it can still be said rather than let it unwind through Qt.
      std::fputs("An error could not be shown.\n", stderr);
    }
  }
}
