#pragma once

#include <cstddef>
#include <string_view>

// Searches in single-byte strings by whole characters. In a double-byte code page a
// lead byte and the byte after it form one character, so a trail byte that happens
// to equal a delimiter ("\\", ":", ".") is never taken for one. The code page's
// lead-byte rule is a parameter; single-byte code pages have no lead bytes.
using LeadBytePredicate = bool (*)(unsigned char);

inline bool NoLeadBytes(unsigned char) { return false; }

// Lead bytes of code page 932 (Shift JIS), a double-byte code page whose trail
// bytes include "\\" (0x5C).
inline bool IsShiftJisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Lead bytes of the other double-byte ANSI code pages: 936 (Simplified Chinese),
// 949 (Korean) and 950 (Traditional Chinese); their trail bytes include "\\" too.
inline bool IsChineseKoreanLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The lead-byte rule of an ANSI code page by its number; single-byte code pages
// (1252 and the like) have none.
LeadBytePredicate LeadBytesOf(unsigned codePage);

// The lead-byte rule of the code page the system runs for single-byte strings (its
// ANSI code page on Windows; none on Linux, whose file names the program keeps in
// Windows-1252).
bool IsSystemLeadByte(unsigned char b);

// Position of the last single-byte character of s that is one of delimiters, or
// npos when there is none.
std::size_t LastDelimiter(std::string_view s, std::string_view delimiters,
                          LeadBytePredicate isLeadByte = NoLeadBytes);

// Position of the first single-byte character of s that is one of delimiters, or
// npos when there is none.
std::size_t FirstDelimiter(std::string_view s, std::string_view delimiters,
                           LeadBytePredicate isLeadByte = NoLeadBytes);

// Position of the first byte of the last whole character of s, or npos when s is
// empty.
std::size_t LastCharStart(std::string_view s, LeadBytePredicate isLeadByte = NoLeadBytes);

// The length of the longest start of s, at most maxBytes long, that ends with a
// whole character.
std::size_t WholeCharsPrefixLength(std::string_view s, std::size_t maxBytes,
                                   LeadBytePredicate isLeadByte = NoLeadBytes);
