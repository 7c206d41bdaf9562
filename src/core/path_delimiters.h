#pragma once

#include <string_view>

// Characters that end a folder in a path, on each file system the program knows.
inline constexpr std::string_view kPosixPathDelimiters = "/";
inline constexpr std::string_view kWindowsPathDelimiters = "\\:";

// Those of the system the program runs on.
#ifdef _WIN32
inline constexpr std::string_view kPathDelimiters = kWindowsPathDelimiters;
#else
inline constexpr std::string_view kPathDelimiters = kPosixPathDelimiters;
#endif
