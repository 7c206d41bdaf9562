#pragma once

#include <QString>
#include <string>
#include <string_view>

// Every conversion between the program's Windows-1252 bytes and Qt's text goes
// through these functions, so that both boxes, their clipboard copies and the
// application title agree on what a byte means.

// Decodes Windows-1252 bytes. The five byte values the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value,
// so every byte has a character and the conversion is reversible.
QString AnsiToQString(std::string_view bytes);

// Encodes text in Windows-1252; a character the code page lacks becomes "?".
std::string QStringToAnsi(const QString& text);

// A box's ANSI text as shown: before its first zero byte, decoded, and with CR LF
// and lone CR turned into line breaks.
QString AnsiToDisplayText(std::string_view text);
