#include "core/codepage.h"

#include <utility>

namespace {

// Characters of Windows-1252 bytes 0x80-0x9F; the undefined ones keep their value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The code point of the well-formed UTF-8 sequence at the start of s and its
// length; length 0 when s does not start with one.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length;
  char32_t code;
  char32_t least;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    return {0, 0};
  }
  if (s.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (b & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

// Calls visit(position, isSingleByte) for each whole character of s in order; a
// lead byte at the very end stands alone.
template <typename Visit>
void ForEachChar(std::string_view s, LeadBytePredicate isLeadByte, Visit visit) {
  std::size_t i = 0;
  while (i < s.size()) {
    const bool dbcs = isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
    if (!visit(i, !dbcs)) return;
    i += dbcs ? 2 : 1;
  }
}

}  // namespace

std::size_t LastDelimiter(std::string_view s, std::string_view delimiters,
                          LeadBytePredicate isLeadByte) {
  std::size_t found = std::string_view::npos;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool single) {
    if (single && delimiters.find(s[i]) != std::string_view::npos) found = i;
    return true;
  });
  return found;
}

std::size_t FirstDelimiter(std::string_view s, std::string_view delimiters,
                           LeadBytePredicate isLeadByte) {
  std::size_t found = std::string_view::npos;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool single) {
    if (single && delimiters.find(s[i]) != std::string_view::npos) {
      found = i;
      return false;
    }
    return true;
  });
  return found;
}

std::size_t LastCharStart(std::string_view s, LeadBytePredicate isLeadByte) {
  std::size_t last = std::string_view::npos;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool) {
    last = i;
    return true;
  });
  return last;
}

std::size_t WholeCharsPrefixLength(std::string_view s, std::size_t maxBytes,
                                   LeadBytePredicate isLeadByte) {
  std::size_t length = 0;
  ForEachChar(s, isLeadByte, [&](std::size_t i, bool single) {
    const std::size_t end = i + (single ? 1 : 2);
    if (end > maxBytes) return false;
    length = end;
    return true;
  });
  return length;
}

std::string_view UpToZeroByte(std::string_view bytes) {
  const auto zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

unsigned char AnsiLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      return static_cast<unsigned char>(c + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
    default:
      return c;
  }
}

char16_t Windows1252Char(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : char16_t(b);
}

std::string Utf16ToWindows1252(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // one character outside the basic plane: one "?"
      bytes += '?';
      continue;
    }
    bytes += Windows1252Byte(c);
  }
  return bytes;
}

std::string Utf8ToWindows1252(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    const auto [code, length] = DecodeUtf8(text);
    bytes += length == 0 ? '?' : Windows1252Byte(code);
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return bytes;
}
