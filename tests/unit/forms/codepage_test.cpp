#include "forms/rules/codepage.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
