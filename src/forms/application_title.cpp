#include "forms/application_title.h"

#include "core/path_delimiters.h"
#include "forms/platform.h"
#include "forms/title.h"

std::string ProgramTitle() {
  return DeriveApplicationTitle(ProgramPathInAnsi(), kPathDelimiters, IsAnsiLeadByte,
                                AnsiCharLower);
}

const std::string& ApplicationTitle() {
  static const std::string title = ProgramTitle();
  return title;
}
