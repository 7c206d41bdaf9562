#include "forms/codepage.h"

#include <gtest/gtest.h>

#include "forms/display_text.h"

namespace {

TEST(CodePage, DecodesWindows1252) {
  EXPECT_EQ(AnsiToQString("Dziala"), QStringLiteral("Dziala"));
  EXPECT_EQ(AnsiToQString("\x80\x8A\x9F"), QString::fromUtf8("\u20AC\u0160\u0178"));
  EXPECT_EQ(AnsiToQString("\xE9\xFF"), QString::fromUtf8("\u00E9\u00FF"));
  EXPECT_EQ(AnsiToQString(std::string_view("a\0b", 3)).size(), 3);
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(QStringToAnsi(AnsiToQString(all)), all);
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\u0105x\U0001F600")), "?x?");
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\u20AC\u00E9")), "\x80\xE9");
}

TEST(CodePage, LowerCase) {
  const std::pair<unsigned char, unsigned char> cases[] = {
      {'A', 'a'},   {'Z', 'z'},   {'a', 'a'},   {'1', '1'},   {'[', '['},
      {0xC0, 0xE0}, {0xDE, 0xFE}, {0xD7, 0xD7}, {0xDF, 0xDF}, {0x8A, 0x9A},
      {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {0xE9, 0xE9}, {0x80, 0x80},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(AnsiLower(in), out) << int(in);
}

TEST(CodePage, ShownTextEndsAtZeroByteAndBreaksAtLineEnds) {
  EXPECT_EQ(UpToZeroByte(std::string_view("ab\0cd", 5)), "ab");
  EXPECT_EQ(UpToZeroByte("abc"), "abc");
  EXPECT_EQ(AnsiToDisplayText(std::string_view("one\r\ntwo\rthree\nfour\0five", 24)),
            QStringLiteral("one\ntwo\nthree\nfour"));
}

}  // namespace
