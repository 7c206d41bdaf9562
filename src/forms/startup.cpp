#include "forms/startup.h"

#include "forms/backend.h"
#include "forms/exception_info.h"
#include "forms/rules/error_text.h"

void ReportStartupFailure() {
  const ExceptionInfo info = DescribeCurrentException();
  const void* address = P1_RETURN_ADDRESS();
  ShowStartupFailure(
      ApplicationErrorText(info.className, ModuleFileName(address), address, info.message));
}
