#pragma once

#include <string>
#include <string_view>

#include "core/mbcs.h"
#include "core/path_delimiters.h"

// The part of path up to and including its last delimiter, searched by whole
// characters of the code page that isLeadByte describes, so that the trail byte of
// a double-byte character is never taken for a delimiter. Empty when path holds no
// delimiter.
std::string FolderPart(std::string_view path, std::string_view delimiters,
                       LeadBytePredicate isLeadByte = NoLeadBytes);
