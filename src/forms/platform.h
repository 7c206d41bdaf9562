#pragma once

#include <string>
#include <typeinfo>

// What the window toolkit asks of the operating system and the compiler
// (platform_linux.cpp, platform_win32.cpp; what the GNU C++ runtime gives, on
// Linux and in mingw-w64 alike, is platform_gnu.cpp).

// The address the calling function will return to, which tells the module that
// called it. A macro: it must expand inside that function.
#define P1_RETURN_ADDRESS() __builtin_return_address(0)

// The readable name of a type, demangled where the runtime can.
std::string ReadableTypeName(const std::type_info& type);

// The type of the exception being handled; nullptr when there is none or the
// runtime cannot tell.
const std::type_info* CurrentExceptionType();

// Lead bytes of the system's ANSI code page (Windows-1252 on Linux: none).
bool IsAnsiLeadByte(unsigned char c);

// Lower-cases one single-byte character of the ANSI code page.
unsigned char AnsiCharLower(unsigned char c);

// The full path of the running program's executable file, read anew on every
// call, as the file system spells it (bytes, not converted); empty when the
// system cannot tell.
std::string ReadProgramPath();

// The same path in the program's ANSI code page.
std::string ProgramPathInAnsi();

// The show command the program was started with (kShowNormal where the system
// has none).
int StartShowCommand();

// The file name, without folder, of the module (executable or shared library)
// that holds address, in the ANSI code page; the executable's name when unknown.
std::string ModuleFileName(const void* address);
