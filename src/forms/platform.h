#pragma once

#include <string>
#include <string_view>

#include "core/path_delimiters.h"

// What the window toolkit asks of the operating system (this file's Linux
// implementation is platform_linux.cpp).

// Lead bytes of the program's ANSI code page; Windows-1252 has none.
inline bool IsAnsiLeadByte(unsigned char) { return false; }

// The full path of the running program's executable file, read anew on every
// call, as the file system spells it (bytes, not converted); empty when the
// system cannot tell.
std::string ReadProgramPath();

// The same path in the program's ANSI code page (file names are UTF-8 here).
std::string ProgramPathInAnsi();

// The show command the program was started with. Linux has none: always normal.
int StartShowCommand();

// The file name, without folder, of the module (executable or shared library)
// that holds address, in the ANSI code page; the executable's name when unknown.
std::string ModuleFileName(const void* address);

// A descriptor that becomes readable when the system asks the program to end
// (SIGTERM). Installed once per process; -1 when it cannot be set up.
int TerminationRequestDescriptor();

// Drains what TerminationRequestDescriptor() holds after it became readable.
void DrainTerminationRequests();
