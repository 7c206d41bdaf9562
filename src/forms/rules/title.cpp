#include "forms/rules/title.h"

std::string DeriveApplicationTitle(std::string_view fileName, std::string_view pathDelimiters,
                                   LeadBytePredicate isLeadByte, CharLowerFunction lower) {
  constexpr auto npos = std::string_view::npos;
  const std::size_t delimiter = LastDelimiter(fileName, pathDelimiters, isLeadByte);
  std::string_view name = delimiter == npos ? fileName : fileName.substr(delimiter + 1);
  const std::size_t dot = FirstDelimiter(name, ".", isLeadByte);
  if (dot != npos) name = name.substr(0, dot);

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
