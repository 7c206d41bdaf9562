#pragma once

#include <string>
#include <string_view>

// Letter case in ASCII only, for text whose letters are ASCII whatever the code page
// (host names, cookie paths, URL schemes): other bytes, those of a double-byte
// character included, stay as they are.

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}
