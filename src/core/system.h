#pragma once

// What the operating system and the C++ runtime tell the program about itself:
// its executable, the module at an address, the show command it was started
// with, the system's request to end it, the time, and the readable names of types.
// One hook with a definition per system; the runtime's part is shared, as both
// builds use the GNU C++ runtime.

#include <cstdint>
#include <string>
#include <typeinfo>

// The address the calling function will return to, which tells the module that
// called it. A macro: it must expand inside that function.
#define P1_RETURN_ADDRESS() __builtin_return_address(0)

// The full path of the running program's executable file, read anew on every
// call; empty when the system cannot tell. On Linux the bytes as the file system
// holds them; on Windows converted to the ANSI code page, where a character the code
// page lacks comes back as "?" or as a look-alike (ReadProgramPathWide has it whole).
std::string ReadProgramPath();

#ifdef _WIN32
// The same path as Windows keeps it, in UTF-16.
std::wstring ReadProgramPathWide();
#endif

// The path the application's title is made from (forms/title.h), in the ANSI code
// page. On Windows the system's report of it cut at 255 bytes and passed through the
// system's OEM-to-ANSI conversion, as the title has always been made: for the title
// alone, never for a file (ReadProgramPath has the path itself). On Linux the path
// converted to the ANSI code page.
std::string ProgramPathForTitle();

// The file name, without folder, of the module (executable or shared library)
// that holds address, in the ANSI code page; the executable's name when unknown.
std::string ModuleFileName(const void* address);

// The show command the program was started with (1, show normal, where the
// system has none).
int StartShowCommand();

// From here on the system shows no box of its own for a missing disk or a failed
// load (Windows); nothing to do elsewhere.
void SuppressSystemFailureBoxes();

#ifndef _WIN32
// The system's request to end the program (SIGTERM): a descriptor that becomes
// readable when it comes. Installed once per process; -1 when it cannot be set up.
int TerminationRequestDescriptor();

// Drains what TerminationRequestDescriptor() holds after it became readable.
void DrainTerminationRequests();
#endif

// The time now in whole seconds since 1970-01-01 00:00 UTC, past 2038 too: the
// 32-bit Windows runtime's time() has 32 bits and ends on 2038-01-19.
std::int64_t UnixTimeNow();

// The whole seconds since 1970-01-01 00:00 UTC (rounded down) of a Windows file time,
// which counts 100 ns from 1601-01-01 00:00 UTC.
std::int64_t UnixSecondsFromFileTime(std::uint64_t ticks);

// The readable name of a type, demangled where the runtime can.
std::string ReadableTypeName(const std::type_info& type);

// The type of the exception being handled; nullptr when there is none or the
// runtime cannot tell.
const std::type_info* CurrentExceptionType();
