#include <windows.h>

#include "forms/error_box.h"
#include "forms/error_text.h"
#include "forms/exception_info.h"
#include "forms/platform.h"
#include "forms/startup.h"

void InstallFatalMessageHandler() {
  // The system shows no box of its own for a missing disk or a failed load.
  SetErrorMode(SEM_FAILCRITICALERRORS);
}

void ReportStartupFailure() {
  const ExceptionInfo info = DescribeCurrentException();
  const void* address = P1_RETURN_ADDRESS();
  ShowApplicationErrorBox(
      ApplicationErrorText(info.className, ModuleFileName(address), address, info.message));
}
