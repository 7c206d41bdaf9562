#include "forms/errors.h"

#include <cstdio>
#include <exception>
#include <typeinfo>

#include "core/codepage.h"
#include "core/exception.h"
#include "core/system.h"
#include "forms/backend.h"
#include "forms/rules/text.h"
#include "forms/title.h"

namespace {

std::string TypeName(const std::type_info* type) {
  return type == nullptr ? "unknown" : ReadableTypeName(*type);
}

}  // namespace

ExceptionInfo DescribeCurrentException() {
  try {
    throw;
  } catch (const Exception& e) {
    return {e.ClassName(), e.Message(), true};
  } catch (const std::exception& e) {
    return {TypeName(&typeid(e)), e.what(), true};
  } catch (...) {
    return {TypeName(CurrentExceptionType()), std::string(), false};
  }
}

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

void DispatchEvent(const std::function<void()>& handler) noexcept {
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

void ShowErrorBox(std::string_view message) {
  ShowStopBox(ApplicationTitle(),
              std::string(UpToZeroByte(ErrorBoxText(message, IsSystemLeadByte))));
}

void ShowApplicationErrorBox(const std::string& text) {
  ShowStopBox("Application Error", std::string(UpToZeroByte(text)));
}

void ReportStartupFailure() {
  const ExceptionInfo info = DescribeCurrentException();
  const void* address = P1_RETURN_ADDRESS();
  ShowStartupFailure(
      ApplicationErrorText(info.className, ModuleFileName(address), address, info.message));
}
