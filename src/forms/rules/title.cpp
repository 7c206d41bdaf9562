#include "forms/rules/title.h"

#include "core/path_parts.h"

std::string DeriveApplicationTitle(std::string_view fileName, std::string_view pathDelimiters,
                                   LeadBytePredicate isLeadByte, CharLowerFunction lower) {
  std::string_view name = SplitPath(fileName, pathDelimiters, isLeadByte).name;
  const std::size_t dot = FirstDelimiter(name, ".", isLeadByte);
  if (dot != std::string_view::npos) name = name.substr(0, dot);

  std::string title(name);
  bool first = true;
  std::size_t i = 0;
  while (i < title.size()) {
    const bool doubleByte =
        isLeadByte(static_cast<unsigned char>(title[i])) && i + 1 < title.size();
    if (!first && !doubleByte) {
      title[i] = static_cast<char>(lower(static_cast<unsigned char>(title[i])));
    }
    first = false;
    i += doubleByte ? 2 : 1;
  }
  return title;
}
