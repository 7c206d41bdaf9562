#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/codepage.h"
#include "lead_bytes.h"

namespace {

using testsupport::IsChineseKoreanLeadByte;
using testsupport::IsShiftJisLeadByte;

// The lead-byte rules that the tests on Linux rely on are the system's own.
TEST(CodePageWin32, LeadBytesAgreeWithTheSystem) {
  const struct {
    unsigned codePage;
    LeadBytePredicate isLeadByte;
  } cases[] = {
      {932, IsShiftJisLeadByte},
      {936, IsChineseKoreanLeadByte},
      {949, IsChineseKoreanLeadByte},
      {950, IsChineseKoreanLeadByte},
      {1250, NoLeadBytes},
      {1252, NoLeadBytes},
  };
  for (const auto& [codePage, isLeadByte] : cases) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) {
      ADD_FAILURE() << "the system does not know code page " << codePage;
      continue;
    }
    for (unsigned b = 0; b < 256; ++b) {
      const bool system = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b)) != FALSE;
      EXPECT_EQ(isLeadByte(static_cast<unsigned char>(b)), system)
          << "code page " << codePage << ", byte " << b;
    }
  }
}

// Text goes to the ANSI code page only where it comes back whole: a letter the code
// page lacks is neither "?" nor a look-alike ("z" for "\u017c").
TEST(CodePageWin32, OnlyTextTheAnsiCodePageSpellsExactlyGoesToIt) {
  const struct {
    const wchar_t* text;
    const char* utf8;    // the same text in UTF-8
    const char* in1252;  // nullptr: code page 1252 cannot spell it
  } cases[] = {
      {L"C:\\Tools\\Project1.exe", "C:\\Tools\\Project1.exe", "C:\\Tools\\Project1.exe"},
      {L"Caf\u00e9", "Caf\xC3\xA9", "Caf\xe9"},
      {L"Za\u017c\u00f3\u0142\u0107", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", nullptr},
      {L"\u0422\u0435\u0441\u0442-\u0394\u03bf\u03ba\u03b9\u03bc\u03ae",
       "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82-\xCE\x94\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE",
       nullptr},
  };
  for (const auto& c : cases) {
    const std::string ansi = WideToAnsiExactly(c.text);
    if (!ansi.empty()) {
      EXPECT_TRUE(AnsiToWide(ansi) == c.text);
    }
    if (GetACP() == 1252) {
      EXPECT_EQ(ansi, c.in1252 != nullptr ? c.in1252 : "");
      // The stored description's UTF-8 text reaches the window in the code page too.
      if (c.in1252 != nullptr) {
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.in1252);
      }
    }
  }
}

}  // namespace
