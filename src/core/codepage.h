#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program's single-byte strings are in the system's ANSI code page. Where the
// system has no such code page (Linux), it is Windows-1252 (Western European).
// Everything the program knows about code pages is here: the searches by whole
// characters that the double-byte ones call for, the Windows-1252 characters, and
// the rules of the code page the system runs.

// ---- Lead bytes and whole characters --------------------------------------------

// In a double-byte code page a lead byte and the byte after it form one character,
// so a trail byte that happens to equal a delimiter ("\\", ":", ".") is never taken
// for one. The code page's lead-byte rule is a parameter; single-byte code pages
// have no lead bytes.
using LeadBytePredicate = bool (*)(unsigned char);

inline bool NoLeadBytes(unsigned char) { return false; }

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

// The text before its first zero byte: what a zero-terminated string would show.
std::string_view UpToZeroByte(std::string_view bytes);

// ---- Windows-1252 -----------------------------------------------------------------

// Lower-cases one Windows-1252 character: A-Z, the accented capitals 0xC0-0xDE
// (except the multiplication sign 0xD7), and S/Z with caron, OE and Y with
// diaeresis (0x8A, 0x8E, 0x8C, 0x9F). Other bytes come back unchanged.
unsigned char AnsiLower(unsigned char c);

// The character of a Windows-1252 byte. The five byte values the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the
// same value, so every byte has a character and the conversion is reversible.
char16_t Windows1252Char(unsigned char b);

// Encodes UTF-16 text in Windows-1252: a character the code page lacks, a
// surrogate pair (one character outside the basic plane) included, becomes "?".
std::string Utf16ToWindows1252(std::u16string_view text);

// Decodes UTF-8 and encodes it in Windows-1252: a character the code page lacks
// becomes "?", and so does each byte that does not belong to a well-formed
// sequence. A byte order mark at the start is dropped.
std::string Utf8ToWindows1252(std::string_view text);

// ---- The code page the system runs ------------------------------------------------

// The lead-byte rule of the code page the system runs for single-byte strings (its
// ANSI code page on Windows; none on Linux, whose file names the program keeps in
// Windows-1252).
bool IsSystemLeadByte(unsigned char b);

// Lower-cases one single-byte character of the system's ANSI code page.
unsigned char SystemCharLower(unsigned char c);

// UTF-8 text (the stored description's, or a Linux file name) in the system's ANSI
// code page.
std::string Utf8ToAnsi(std::string_view text);

#ifdef _WIN32
// Conversions with UTF-16, the text of Windows' own calls: from the ANSI code page,
// and to it only where it spells the text exactly (empty where a character would
// come back as "?" or a look-alike).
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsiExactly(std::wstring_view text);
#endif
