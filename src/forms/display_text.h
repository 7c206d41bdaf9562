#pragma once

#include <QString>
#include <string_view>

// A box's ANSI text as shown: before its first zero byte, decoded, and with CR LF
// and lone CR turned into line breaks.
QString AnsiToDisplayText(std::string_view text);
