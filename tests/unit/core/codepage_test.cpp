#include "core/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "lead_bytes.h"

namespace {

using testsupport::IsChineseKoreanLeadByte;
using testsupport::IsShiftJisLeadByte;

constexpr auto npos = std::string_view::npos;

struct Case {
  std::string text;
  LeadBytePredicate lead;
  std::size_t last;
  std::size_t first;
};

TEST(CodePage, DelimitersByWholeCharacters) {
  // "\x95\x5c" is one Shift JIS character whose trail byte equals "\\".
  const Case cases[] = {
      {"C:\\Tools\\probe.exe", NoLeadBytes, 8, 1},
      {"probe.exe", NoLeadBytes, npos, npos},
      {"", NoLeadBytes, npos, npos},
      {"C:\\A\x95\x5c\\b", IsShiftJisLeadByte, 6, 1},
      {"C:\\A\x95\x5c"
       "b",
       IsShiftJisLeadByte, 2, 1},
      {"C:\\A\x95\x5c"
       "b",
       NoLeadBytes, 5, 1},
      {"\x95\x5c", IsShiftJisLeadByte, npos, npos},
      {"ab\x95", IsShiftJisLeadByte, npos, npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LastDelimiter(c.text, "\\:", c.lead), c.last) << c.text;
    EXPECT_EQ(FirstDelimiter(c.text, "\\:", c.lead), c.first) << c.text;
  }
}

TEST(CodePage, LastCharStart) {
  EXPECT_EQ(LastCharStart("", IsShiftJisLeadByte), npos);
  EXPECT_EQ(LastCharStart("ab", IsShiftJisLeadByte), 1u);
  EXPECT_EQ(LastCharStart("a\x95\x5c", IsShiftJisLeadByte), 1u);
  EXPECT_EQ(LastCharStart("a\x95\x5c", NoLeadBytes), 2u);
  EXPECT_EQ(LastCharStart("a\x95", IsShiftJisLeadByte), 1u);
}

TEST(CodePage, WholeCharsPrefixLength) {
  EXPECT_EQ(WholeCharsPrefixLength("abcd", 2, IsShiftJisLeadByte), 2u);
  EXPECT_EQ(WholeCharsPrefixLength("abcd", 9, IsShiftJisLeadByte), 4u);
  EXPECT_EQ(WholeCharsPrefixLength("a\x83\x5C", 2, IsShiftJisLeadByte), 1u);
  EXPECT_EQ(WholeCharsPrefixLength("a\x83\x5C", 3, IsShiftJisLeadByte), 3u);
  EXPECT_EQ(WholeCharsPrefixLength("a\x83\x5C", 2, NoLeadBytes), 2u);
  EXPECT_EQ(WholeCharsPrefixLength("\x83\x5C", 1, IsShiftJisLeadByte), 0u);
  EXPECT_EQ(WholeCharsPrefixLength("", 5, IsShiftJisLeadByte), 0u);
}

TEST(CodePage, LeadBytesOfTheDoubleByteCodePages) {
  EXPECT_TRUE(IsShiftJisLeadByte(0x83));
  EXPECT_FALSE(IsShiftJisLeadByte(0xA1));  // a single-byte katakana
  EXPECT_TRUE(IsChineseKoreanLeadByte(0xA1));
  EXPECT_FALSE(IsChineseKoreanLeadByte(0x5C));
}

TEST(CodePage, LowerCase) {
  const std::pair<unsigned char, unsigned char> cases[] = {
      {'A', 'a'},   {'Z', 'z'},   {'a', 'a'},   {'1', '1'},   {'[', '['},
      {0xC0, 0xE0}, {0xDE, 0xFE}, {0xD7, 0xD7}, {0xDF, 0xDF}, {0x8A, 0x9A},
      {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {0xE9, 0xE9}, {0x80, 0x80},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(AnsiLower(in), out) << int(in);
}

TEST(CodePage, TextEndsAtZeroByte) {
  EXPECT_EQ(UpToZeroByte(std::string_view("ab\0cd", 5)), "ab");
  EXPECT_EQ(UpToZeroByte("abc"), "abc");
}

TEST(CodePage, Windows1252Characters) {
  EXPECT_EQ(Windows1252Char('A'), u'A');
  EXPECT_EQ(Windows1252Char(0x80), u'\u20AC');
  EXPECT_EQ(Windows1252Char(0x9F), u'\u0178');
  EXPECT_EQ(Windows1252Char(0x81), u'\u0081');  // undefined: the control character
  EXPECT_EQ(Windows1252Char(0xE9), u'\u00E9');
  std::u16string all;
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    all += Windows1252Char(static_cast<unsigned char>(b));
    bytes += static_cast<char>(b);
  }
  EXPECT_EQ(Utf16ToWindows1252(all), bytes);  // every byte survives the round trip
  // A character the code page lacks, a pair of surrogates and a lone one: "?".
  EXPECT_EQ(Utf16ToWindows1252(u"\u0105x\U0001F600\xD800y"), "?x??y");
}

TEST(CodePage, Utf8InWindows1252) {
  const std::pair<std::string, std::string> cases[] = {
      {"Project1", "Project1"},
      {"/opt/Caf\xC3\xA9/\xE2\x82\xAC.exe", "/opt/Caf\xE9/\x80.exe"},
      {"\xC4\x85\xF0\x9F\x98\x80", "??"},  // outside the code page: one "?" a character
      // Each byte outside a well-formed sequence is one "?".
      {"a\xFF"
       "b",
       "a?b"},
      {"\xC3", "?"},
      {"\xE2\x82", "??"},
      {"\xE2\x82"
       "A",
       "??A"},
      {"\xC0\x80", "??"},            // an overlong form
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
      {"\xEF\xBB\xBF"
       "bom\xEF\xBB\xBF",
       "bom?"},  // a byte order mark at the start is dropped
      {"", ""},
  };
  for (const auto& [utf8, ansi] : cases) EXPECT_EQ(Utf8ToWindows1252(utf8), ansi) << utf8;
}

}  // namespace
