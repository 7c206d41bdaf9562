#pragma once

#include <QString>
#include <string>
#include <string_view>

// The program's single-byte strings are in one fixed ANSI code page, Windows-1252
// (Western European). Every conversion between those bytes and Qt's text goes
// through these functions, so that both boxes, their clipboard copies and the
// application title agree on what a byte means.

// Decodes Windows-1252 bytes. The five byte values the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value,
// so every byte has a character and the conversion is reversible.
QString AnsiToQString(std::string_view bytes);

// Encodes text in Windows-1252; a character the code page lacks becomes "?".
std::string QStringToAnsi(const QString& text);

// Lower-cases one Windows-1252 character: A-Z, the accented capitals 0xC0-0xDE
// (except the multiplication sign 0xD7), and S/Z with caron, OE and Y with
// diaeresis (0x8A, 0x8E, 0x8C, 0x9F). Other bytes come back unchanged.
unsigned char AnsiLower(unsigned char c);

// The text before its first zero byte: what a zero-terminated string would show.
std::string_view UpToZeroByte(std::string_view bytes);
