#include "forms/display_text.h"

#include "forms/codepage.h"

QString AnsiToDisplayText(std::string_view text) {
  QString shown = AnsiToQString(UpToZeroByte(text));
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}
