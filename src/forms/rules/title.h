#pragma once

#include <string>
#include <string_view>

#include "core/mbcs.h"

using CharLowerFunction = unsigned char (*)(unsigned char);

// The application title from the program's full file name: what follows the last
// path delimiter, cut before the first ".", and every character after the first
// lower-cased. The searches go by whole characters (isLeadByte), and a double-byte
// character is never lower-cased. "C:\Tools\PROJECT1.EXE" with delimiter "\"
// gives "Project1"; "/opt/NetProbe.Test" with "/" gives "Netprobe".
std::string DeriveApplicationTitle(std::string_view fileName, std::string_view pathDelimiters,
                                   LeadBytePredicate isLeadByte, CharLowerFunction lower);
