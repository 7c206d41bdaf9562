#pragma once

#include <string_view>

#include "core/mbcs.h"
#include "core/path_delimiters.h"

// A path cut after its last folder delimiter.
struct PathParts {
  std::string_view folder;  // up to and including the last delimiter; empty when none
  std::string_view name;    // what follows it: the whole path when there is no delimiter
};

// The one place where paths are cut. The search for the last delimiter goes by whole
// characters of the code page that isLeadByte describes, so the trail byte of a
// double-byte character (0x83 0x5C in code page 932) never ends a folder.
PathParts SplitPath(std::string_view path, std::string_view delimiters,
                    LeadBytePredicate isLeadByte);

// The same cut with the running system's delimiters and lead bytes.
inline PathParts SplitSystemPath(std::string_view path) {
  return SplitPath(path, kPathDelimiters, IsSystemLeadByte);
}
