#include "forms/rules/text.h"

#include <gtest/gtest.h>

#include "core/codepage.h"
#include "lead_bytes.h"

namespace {

using testsupport::IsShiftJisLeadByte;

struct TitleCase {
  const char* path;
  const char* delimiters;
  LeadBytePredicate lead;
  const char* title;
};

TEST(ApplicationTitle, DerivedFromTheProgramFileName) {
  const TitleCase cases[] = {
      // Windows spelling: the folder ends at the last backslash.
      {"C:\\Tools\\PROJECT1.EXE", "\\", NoLeadBytes, "Project1"},
      {"D:\\Apps\\NetProbe.Test.exe", "\\", NoLeadBytes, "Netprobe"},
      {"C:\\bin\\TOOL", "\\", NoLeadBytes, "Tool"},
      {"C:PROJECT1.EXE", "\\", NoLeadBytes, "C:project1"},  // only the backslash ends a folder
      // Linux spelling.
      {"/work/main/build/Project1", "/", NoLeadBytes, "Project1"},
      {"/opt/net.probe/NetProbe.Test", "/", NoLeadBytes, "Netprobe"},
      {"/usr/bin/.hidden", "/", NoLeadBytes, ""},
      {"project1", "/", NoLeadBytes, "project1"},
      {"", "/", NoLeadBytes, ""},
      {"/dir/", "/", NoLeadBytes, ""},
      // Windows-1252 capitals after the first character are lower-cased too.
      {"/x/\xC9T\xC9.exe", "/", NoLeadBytes, "\xC9t\xE9"},
      {"/x/A\x8A\xD7\x9F", "/", NoLeadBytes, "A\x9A\xD7\xFF"},
      // Shift JIS: "\x95\x5C" is one character whose trail byte looks like "\".
      {"C:\\\x95\x5CX.EXE", "\\", IsShiftJisLeadByte, "\x95\x5Cx"},
      {"C:\\\x95\x5CX.EXE", "\\", NoLeadBytes, "X"},
      // A trail byte that looks like a capital is not lower-cased.
      {"C:\\AB\x95\x41"
       "C",
       "\\", IsShiftJisLeadByte,
       "Ab\x95\x41"
       "c"},
      // A double-byte first character is kept whole.
      {"C:\\\x95\x41"
       "BC",
       "\\", IsShiftJisLeadByte,
       "\x95\x41"
       "bc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeriveApplicationTitle(c.path, c.delimiters, c.lead, AnsiLower), c.title) << c.path;
  }
}

TEST(ErrorText, FullStopAfterLettersDigitsAndHighBytes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Read Timeout", "Read Timeout."},
      {"HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found."},
      {"Already ends.", "Already ends."},
      {"Socket Error # 10061\r\nConnection refused.",
       "Socket Error # 10061\r\nConnection refused."},
      {"Ends in a bracket)", "Ends in a bracket)"},
      {"Bang!", "Bang!"},
      {"Comma,", "Comma,"},
      {"Dash-", "Dash-"},
      {"Space ", "Space "},
      {"Tab\t", "Tab\t"},
      {"Line\r\n", "Line\r\n"},
      {"Question?", "Question?."},
      {"Slash/", "Slash/."},
      {"Colon:", "Colon:."},
      {"Digit 7", "Digit 7."},
      {"High \xE9", "High \xE9."},
      {"", ""},
  };
  for (const auto& [message, text] : cases) EXPECT_EQ(ErrorBoxText(message), text) << message;
}

TEST(ErrorText, DoubleByteLastCharacterJudgedByItsFirstByte) {
  // "\x81\x21": one Shift JIS character whose trail byte is "!".
  EXPECT_EQ(ErrorBoxText("x\x81\x21", IsShiftJisLeadByte), "x\x81\x21.");
  EXPECT_EQ(ErrorBoxText("x\x81\x21", NoLeadBytes), "x\x81\x21");
}

TEST(ErrorText, ApplicationErrorFormat) {
  const void* address = reinterpret_cast<const void*>(0x4A2B3C);
  const std::string pointer = std::string(2 * sizeof(void*) - 6, '0') + "4A2B3C";
  EXPECT_EQ(
      ApplicationErrorText("EOutOfResources", "Project1", address, "Canvas fails"),
      "Exception EOutOfResources in module Project1 at " + pointer + ".\r\nCanvas fails.\r\n");
  EXPECT_EQ(ApplicationErrorText("E", "m", address, "Done."),
            "Exception E in module m at " + pointer + ".\r\nDone.\r\n");
  // Unlike the error box, only a final "." suppresses the added one.
  EXPECT_EQ(ApplicationErrorText("E", "m", address, "Why!"),
            "Exception E in module m at " + pointer + ".\r\nWhy!.\r\n");
  EXPECT_EQ(ApplicationErrorText("int", "m", nullptr, ""),
            "Exception int in module m at " + std::string(2 * sizeof(void*), '0') + ".\r\n\r\n");
}

TEST(ErrorText, CodeAddressHasTwoDigitsForEachPointerByte) {
  struct Case {
    std::uintmax_t address;
    std::size_t pointerBytes;
    const char* text;
  };
  const Case cases[] = {
      {0x4A2B3C, 4, "004A2B3C"},          // the 32-bit program
      {0x4A2B3C, 8, "00000000004A2B3C"},  // the 64-bit one
      {0, 4, "00000000"},
      {0xFFFFFFFF, 4, "FFFFFFFF"},
      {0x7FF6DEADBEEF, 8, "00007FF6DEADBEEF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeAddressText(c.address, c.pointerBytes), c.text) << c.text;
  }
}

TEST(ErrorText, ClipboardLayout) {
  const std::string divider = "---------------------------\r\n";
  EXPECT_EQ(BoxClipboardText("Project1", "Dziala", {"OK"}),
            divider + "Project1\r\n" + divider + "Dziala\r\n" + divider + "OK   \r\n" + divider);
  // The text stays unchanged, "&" included; button captions lose theirs.
  EXPECT_EQ(BoxClipboardText("T", "A&B\r\nC", {"&Yes", "N&&o"}),
            divider + "T\r\n" + divider + "A&B\r\nC\r\n" + divider + "Yes   No   \r\n" + divider);
}

TEST(MessageText, ReadsAsDrawnWithoutItsPrefixes) {
  struct Case {
    const char* text;
    const char* read;
  } const cases[] = {
      {"Dziala", "Dziala"},
      {"&Dziala", "Dziala"},          // the prefix hides, the "D" is underlined
      {"A&&B", "A&B"},                // two in a row show as one
      {"A&&&B", "A&B"},               // one shown, then a prefix
      {"end &", "end "},              // a lone one at the end shows nothing
      {"Tom & Jerry", "Tom  Jerry"},  // the space after it is the underlined one
      {"a\r\n&b\tc", "a\r\nb\tc"},    // line breaks and tabs kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextWithoutPrefixes(c.text), c.read) << c.text;
}

TEST(ButtonCaption, EveryAmpersandIsDoubledSoThatItShowsAsItself) {
  struct Case {
    const char* caption;
    const char* shown;
  } const cases[] = {
      {"Metoda 1", "Metoda 1"},
      {"&Metoda", "&&Metoda"},
      {"A&&B", "A&&&&B"},
      {"trailing &", "trailing &&"},
      {"", ""},
      {"Zażółć & gęślą", "Zażółć && gęślą"},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptionWithoutAccelerator(c.caption), c.shown) << c.caption;
}

}  // namespace
