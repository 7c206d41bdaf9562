#include "forms/title.h"

#include "core/codepage.h"
#include "core/path.h"
#include "core/system.h"
#include "forms/rules/text.h"

const std::string& ApplicationTitle() {
  static const std::string title = DeriveApplicationTitle(ProgramPathForTitle(), kPathDelimiters,
                                                          IsSystemLeadByte, SystemCharLower);
  return title;
}
