#pragma once

#include <string_view>

// The program's single-byte strings are in the system's ANSI code page. Where the
// system has no such code page (Linux), it is Windows-1252 (Western European).

// Lower-cases one Windows-1252 character: A-Z, the accented capitals 0xC0-0xDE
// (except the multiplication sign 0xD7), and S/Z with caron, OE and Y with
// diaeresis (0x8A, 0x8E, 0x8C, 0x9F). Other bytes come back unchanged.
unsigned char AnsiLower(unsigned char c);

// The text before its first zero byte: what a zero-terminated string would show.
std::string_view UpToZeroByte(std::string_view bytes);
