#include "core/mbcs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr auto npos = std::string_view::npos;

struct Case {
  std::string text;
  LeadBytePredicate lead;
  std::size_t last;
  std::size_t first;
};

TEST(Mbcs, DelimitersByWholeCharacters) {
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

TEST(Mbcs, LastCharStart) {
  EXPECT_EQ(LastCharStart("", IsShiftJisLeadByte), npos);
  EXPECT_EQ(LastCharStart("ab", IsShiftJisLeadByte), 1u);
  EXPECT_EQ(LastCharStart("a\x95\x5c", IsShiftJisLeadByte), 1u);
  EXPECT_EQ(LastCharStart("a\x95\x5c", NoLeadBytes), 2u);
  EXPECT_EQ(LastCharStart("a\x95", IsShiftJisLeadByte), 1u);
}

TEST(Mbcs, WholeCharsPrefixLength) {
  EXPECT_EQ(WholeCharsPrefixLength("abcd", 2, IsShiftJisLeadByte), 2u);
  EXPECT_EQ(WholeCharsPrefixLength("abcd", 9, IsShiftJisLeadByte), 4u);
  EXPECT_EQ(WholeCharsPrefixLength("a\x83\x5C", 2, IsShiftJisLeadByte), 1u);
  EXPECT_EQ(WholeCharsPrefixLength("a\x83\x5C", 3, IsShiftJisLeadByte), 3u);
  EXPECT_EQ(WholeCharsPrefixLength("a\x83\x5C", 2, NoLeadBytes), 2u);
  EXPECT_EQ(WholeCharsPrefixLength("\x83\x5C", 1, IsShiftJisLeadByte), 0u);
  EXPECT_EQ(WholeCharsPrefixLength("", 5, IsShiftJisLeadByte), 0u);
}

TEST(Mbcs, LeadBytesOfTheAnsiCodePages) {
  EXPECT_TRUE(LeadBytesOf(932)(0x83));
  EXPECT_FALSE(LeadBytesOf(932)(0xA1));  // a single-byte katakana
  EXPECT_TRUE(LeadBytesOf(936)(0xA1));
  EXPECT_FALSE(LeadBytesOf(1252)(0x83));
  EXPECT_FALSE(LeadBytesOf(0)(0x83));
}

}  // namespace
