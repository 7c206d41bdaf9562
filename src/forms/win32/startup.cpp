#include <windows.h>

#include "forms/backend.h"
#include "forms/errors.h"

void InstallFatalMessageHandler() {
  // The system shows no box of its own for a missing disk or a failed load.
  SetErrorMode(SEM_FAILCRITICALERRORS);
}

void ShowStartupFailure(const std::string& text) { ShowApplicationErrorBox(text); }
