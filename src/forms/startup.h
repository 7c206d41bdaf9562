#pragma once

// Start-up and fatal failures. Neither ever ends in an abort or a core dump: the
// process ends with exit status 1.

// Installs the handler for the toolkit's fatal messages (for instance when no
// display can be opened): the "Application Error" text goes to standard error
// and the process ends with status 1. Call before the application object exists.
void InstallFatalMessageHandler();

// Reports the exception being handled as a start-up failure: the "Application
// Error" box when a screen is open, standard error otherwise. The caller then
// ends the program with status 1. Call only from inside a catch block.
void ReportStartupFailure();
