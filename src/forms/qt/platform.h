#pragma once

// The system's request to end the program, on Linux (SIGTERM).

// A descriptor that becomes readable when the system asks the program to end.
// Installed once per process; -1 when it cannot be set up.
int TerminationRequestDescriptor();

// Drains what TerminationRequestDescriptor() holds after it became readable.
void DrainTerminationRequests();
