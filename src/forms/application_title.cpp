#include "forms/application_title.h"

#include "core/mbcs.h"
#include "core/path_delimiters.h"
#include "forms/backend.h"
#include "forms/rules/title.h"

std::string ProgramTitle() {
  return DeriveApplicationTitle(ProgramPathInAnsi(), kPathDelimiters, IsSystemLeadByte,
                                AnsiCharLower);
}

const std::string& ApplicationTitle() {
  static const std::string title = ProgramTitle();
  return title;
}
