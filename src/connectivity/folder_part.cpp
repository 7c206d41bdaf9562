#include "connectivity/folder_part.h"

std::string FolderPart(std::string_view path, std::string_view delimiters,
                       LeadBytePredicate isLeadByte) {
  const std::size_t last = LastDelimiter(path, delimiters, isLeadByte);
  if (last == std::string_view::npos) return {};
  return std::string(path.substr(0, last + 1));
}
