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

}  // namespace
