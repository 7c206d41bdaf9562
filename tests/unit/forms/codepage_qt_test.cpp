#include <gtest/gtest.h>

#include "forms/qt/codepage.h"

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

TEST(CodePage, ShownTextEndsAtZeroByteAndBreaksAtLineEnds) {
  EXPECT_EQ(AnsiToDisplayText(std::string_view("one\r\ntwo\rthree\nfour\0five", 24)),
            QStringLiteral("one\ntwo\nthree\nfour"));
}

}  // namespace
