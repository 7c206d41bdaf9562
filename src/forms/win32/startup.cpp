#include "forms/startup.h"

#include <windows.h>

#include "forms/backend.h"
#include "forms/error_box.h"
#include "forms/exception_info.h"
#include "forms/rules/error_text.h"

void InstallFatalMessageHandler() {
  // The system shows no box of its own for a missing disk or a failed load.
  SetErrorMode(SEM_FAILCRITICALERRORS);
}

void ShowStartupFailure(const std::string& text) { ShowApplicationErrorBox(text); }
