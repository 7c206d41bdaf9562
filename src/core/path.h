#pragma once

#include <string_view>

#include "core/codepage.h"

// Paths: the characters that end a folder, and the one place where paths are cut.

// Characters that end a folder in a path, on each file system the program knows.
inline constexpr std::string_view kPosixPathDelimiters = "/";
inline constexpr std::string_view kWindowsPathDelimiters = "\\:";

// Those of the system the program runs on.
#ifdef _WIN32
inline constexpr std::string_view kPathDelimiters = kWindowsPathDelimiters;
#else
inline constexpr std::string_view kPathDelimiters = kPosixPathDelimiters;
#endif

// A path cut after its last folder delimiter.
struct PathParts {
  std::string_view folder;  // up to and including the last delimiter; empty when none
  std::string_view name;    // what follows it: the whole path when there is no delimiter
};

// Cuts path after its last delimiter. The search goes by whole characters of the
// code page that isLeadByte describes, so the trail byte of a double-byte character
// (0x83 0x5C in code page 932) never ends a folder.
PathParts SplitPath(std::string_view path, std::string_view delimiters,
                    LeadBytePredicate isLeadByte);

// The same cut with the running system's delimiters and lead bytes.
inline PathParts SplitSystemPath(std::string_view path) {
  return SplitPath(path, kPathDelimiters, IsSystemLeadByte);
}
