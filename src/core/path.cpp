#include "core/path.h"

PathParts SplitPath(std::string_view path, std::string_view delimiters,
                    LeadBytePredicate isLeadByte) {
  const std::size_t last = LastDelimiter(path, delimiters, isLeadByte);
  if (last == std::string_view::npos) return {{}, path};
  return {path.substr(0, last + 1), path.substr(last + 1)};
}
