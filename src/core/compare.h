#pragma once

// Comparing text without regard to case.

#include <string_view>

#ifdef _WIN32
// Whether a and b are the same text without regard to case, as Windows compares file
// names: unit by unit, each upper-cased by the system's own table, whatever the
// user's language. ASCII names (a header's) compare as ASCII.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);
#endif
