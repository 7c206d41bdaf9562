#include "core/codepage.h"

bool IsSystemLeadByte(unsigned char) { return false; }

unsigned char SystemCharLower(unsigned char c) { return AnsiLower(c); }

std::string Utf8ToAnsi(std::string_view text) { return Utf8ToWindows1252(text); }
