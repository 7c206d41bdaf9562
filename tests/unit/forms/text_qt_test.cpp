#include <gtest/gtest.h>

#include <random>

#include "forms/qt/text.h"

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

TEST(CodePage, ShownTextBreaksAtLineEnds) {
  EXPECT_EQ(AnsiToDisplayText("one\r\ntwo\rthree\nfour"), QStringLiteral("one\ntwo\nthree\nfour"));
}

// Linux file names reach the program as UTF-8 and are kept in Windows-1252: the
// program's own decoding gives what Qt's does, byte for byte.
TEST(CodePage, Utf8DecodedAsQtDecodesIt) {
  std::vector<std::string> cases = {"\xC3",
                                    "\xE2\x82",
                                    "\xE2\x82"
                                    "A",
                                    "\xC0\x80",
                                    "\xED\xA0\x80",
                                    "\xF4\x90\x80\x80",
                                    "\xEF\xBB\xBF"
                                    "bom",
                                    "a\xFF"
                                    "b"};
  std::mt19937 random(1252);
  const unsigned char pieces[] = {'a',  0x80, 0xBF, 0xC2, 0xC3, 0xE2, 0x82, 0xAC,
                                  0xED, 0xA0, 0xF0, 0x9F, 0xF4, 0x90, 0xFF, 0xC0};
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int n = random() % 8; n > 0; --n) text += static_cast<char>(pieces[random() % 16]);
    cases.push_back(text);
  }
  for (const std::string& text : cases) {
    EXPECT_EQ(Utf8ToWindows1252(text),
              QStringToAnsi(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
        << testing::PrintToString(text);
  }
}

}  // namespace
