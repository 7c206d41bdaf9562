#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/codepage.h"

// The program's ANSI strings as Qt's text and back. The code page's rules are
// core/codepage.h's; these only carry its characters in and out of QString, so
// that both boxes, their clipboard copies and the application title agree on what
// a byte means.

inline QString AnsiToQString(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char b : bytes) text.append(QChar(Windows1252Char(static_cast<unsigned char>(b))));
  return text;
}

inline std::string QStringToAnsi(const QString& text) {
  return Utf16ToWindows1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                static_cast<std::size_t>(text.size())));
}

// A box's ANSI text (no zero byte) as shown: decoded, and with CR LF and lone CR
// turned into line breaks.
inline QString AnsiToDisplayText(std::string_view text) {
  QString shown = AnsiToQString(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}
